#pragma once
// A document with its CAD manager, the message files of the build loaded, and small entity
// makers for the document tests.

#include "document/Document.h"
#include "document/GemraCadManager.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/cadengine/EntityText.h"
#include "platform/ui/WindowMessages.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// Loads the build's Italian message file (the documents take texts from it).
void UseBuildMessageFiles();

class DocTest : public ::testing::Test {
protected:
    void SetUp() override;
    CCadManager* Mgr() const { return m_Doc->GetCadManager(); }

    CEntityPoint* NewPoint(double x, double y, double z = 0, const QString& code = {});
    CEntityPLine* NewPLine(std::initializer_list<T_POINT2D> pts, bool closed = false, const QString& code = {});
    CEntityText* NewText(const QString& text, double x, double y);

    std::unique_ptr<CDocument> m_Doc;
};

// A window that records the window messages it receives.
class TRecorderWindow : public TMessageForm<QWidget> {
public:
    bool HandleMessage(TMessage& msg) override
    {
        received.push_back(msg);
        return true;
    }
    std::vector<TMessage> received;
};
