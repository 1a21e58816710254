#pragma once
// Small process-wide helpers of the shell: the main window's information line, ini-safe texts,
// menu captions as plain names, the default project name, focus tests and a translucent fill.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>

class QPainter;
class QWidget;

// Kinds of information-line text.
inline constexpr int INFO_PLAIN = 0;
inline constexpr int INFO_NOTE = 1;
inline constexpr int INFO_WARNING = 2;
inline constexpr int INFO_ERROR = 3;

// Where the information-line helpers send their texts: the main window's information list,
// installed by the main window while it exists (tests install their own).
struct TMainInfoSink {
    std::function<void(const QString& text, int kind)> add;
    std::function<void()> clear;
};
// Installs the sink (an empty one removes it); returns the previous one.
TMainInfoSink SetMainInfoSink(TMainInfoSink sink);

// Adds the text to the information line with its kind; nothing while there is no main window.
void AddMainInfoMessage(const QString& text, int kind);
// Empties the information line; nothing while there is no main window.
void ClearMainInfoMessages();
// Message 414 (on) or 416 (off) as a plain line.
void ShowOnOffMessage(bool on);

// Control bytes (0 to 31) as "%" and two decimal digits, so a text with line breaks fits one
// ini value; every other byte is kept.
QByteArray EscapeIniText(const QByteArray& text);
// Every "%" followed by two decimal digits becomes that byte; not an exact inverse for texts
// that held such sequences before escaping.
QByteArray UnescapeIniText(const QByteArray& text);

// The caption without its "&" marks and dots: "&Apri..." gives "Apri".
QString StripAmpersandsAndDots(const QString& text);
// The name of a new, never saved project (message 1005).
QString GetNewProjectName();

// The window the application treats as its main form (the main window sets itself).
void SetAppMainForm(QWidget* form);
QWidget* GetAppMainForm();
// Whether the keyboard focus is inside the form (always, for the main form, when a widget of
// the application has it).
bool IsFocusInsideControl(QWidget* form);
// Whether the keyboard focus is inside the main form's active MDI child.
bool IsFocusInActiveMDIChild();

// A polygon to fill translucently: the painter, a Windows colour (0x00BBGGRR) and the points as
// x, y pairs in device units.
struct TTranslucentPolygon {
    QPainter* dc = nullptr;
    uint32_t color = 0;
    const int32_t* points = nullptr;
    int count = 0;
};
// Fills the polygon (alternate fill) in the colour at alpha 0x80.
void FillPolygonTranslucent(const TTranslucentPolygon& polygon);
