// Linked into the test programs whose windows and dialogs read their texts from the message file:
// the file is loaded once before any test, whichever test of the program ctest runs alone.

#include "app/core/LangSupport.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

namespace {
struct TMessagesEnvironment : ::testing::Environment {
    void SetUp() override { LoadMessageFile(TestBinDir() + QStringLiteral("/Lang"), 1040); }
};
const auto* const g_Messages = ::testing::AddGlobalTestEnvironment(new TMessagesEnvironment);
} // namespace
