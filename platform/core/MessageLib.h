#pragma once
// Message files: UTF-8 text, one message a line, "<decimal id>\t<text>", with \n, \t and \\ as
// escapes; a line starting with '#' is a comment. The first line of an id wins; an id missing
// from the file reads as an empty text.

#include "platform/com/Factory.h"
#include "platform/com/SmartRef.h"
#include "platform/strings/WideStr.h"

#include <cstddef>
#include <cstdint>

struct IBrvMessageLib : IUnknown {
    GEMRA_INTERFACE_ID("{26B432D7-BD3F-45A7-92CE-757B24F26779}");
    // Forgets every message.
    virtual HRESULT UnloadMessages() = 0;
    // Replaces the messages with those of the file: STG_E_FILENOTFOUND when it cannot be read
    // (the old messages are then kept).
    virtual HRESULT LoadMessages(const char16_t* path) = 0;
    // S_OK with the text, or S_FALSE and an empty text when the id is missing.
    virtual HRESULT GetMessageText(int32_t id, CLWideStr& text) = 0;
    virtual int32_t GetMessageCount() = 0;
    // The file of the messages, empty when none is loaded.
    virtual HRESULT GetFileName(CLWideStr& path) = 0;
};
GEMRA_COM_CREATOR_ANCHOR(MessageLib);

// Copies the text of an id into buf (zero-ended, cut to cap-1 units); 0 when found, 1 when the
// id is missing (buf then empty), negative for bad arguments.
int msglibGetMsg(IBrvMessageLib* lib, int32_t id, char16_t* buf, size_t cap);
// The file extension of a Windows language id, without the dot: 1040 "ITA", 1033 "ENG",
// 1031 "DEU", 1036 "FRA", 3082 "ESP"; "" for any other.
const char* msglibGetStdFileExtByLCID(int32_t lcid);
// A new, empty message library (the factory gives the same).
TSmartRef<IBrvMessageLib> CreateMessageLib();
