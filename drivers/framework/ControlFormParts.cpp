#include "drivers/framework/ControlFormParts.h"

#include "platform/storage/Stream.h"
#include "platform/strings/Cp1252.h"
#include "platform/strings/Printf.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>

namespace {
constexpr int kFrameLine = 61;
}

TDriverControlForm::TDriverControlForm(QWidget* parent, const TSerialDialogueOptions& options, int timerMs)
    : QDialog(parent)
{
    brvCoreKAllocIntf(ISerialChannel::iid, m_channel.PutVoid(), this);
    m_dialogue = std::make_unique<TSerialDialogue>(m_channel.Get(), options);
    ComTimer = new QTimer(this);
    ComTimer->setObjectName(QStringLiteral("ComTimer"));
    ComTimer->setInterval(timerMs);
    connect(ComTimer, &QTimer::timeout, this, [this] {
        if (m_dialogue)
            m_dialogue->PollChannel();
    });
    ComTimer->start();
}

TDriverControlForm::~TDriverControlForm()
{
    ComTimer->stop();
    if (m_channel) {
        int32_t r = 0;
        if (m_channel->IsPortOpen())
            m_channel->ClosePort(&r);
    }
    m_dialogue.reset();
    if (m_channel) {
        m_channel->ReleaseChannel();
        m_channel.Detach();
    }
}

bool TDriverControlForm::Busy() const
{
    return m_channel && m_channel->IsPortOpen();
}

void TDriverControlForm::CentreOnScreen()
{
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

QStringList TDriverControlForm::PortErrorLines(const QString& text) const
{
    QStringList lines{text};
    CLWideStr reason;
    if (m_channel && m_channel->GetLastFailure(&reason) != 0 && !reason.IsEmpty())
        lines << reason.ToQString();
    return lines;
}

uint16_t TDriverControlForm::LineFlowControl() const
{
    return m_channel ? m_channel->GetLineParameters().FlowControl : 0;
}

void TDriverControlForm::closeEvent(QCloseEvent* event)
{
    if (Busy()) {
        m_dialogue->SetStop(true);
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TDriverControlForm::reject()
{
    if (Busy()) {
        m_dialogue->SetStop(true);
        return;
    }
    QDialog::reject();
}

void TDriverControlForm::done(int result)
{
    if (Busy()) {
        m_dialogue->SetStop(true);
        return;
    }
    QDialog::done(result);
}

void TControlFormMonitor::Clear()
{
    if (m_memo)
        m_memo->clear();
}

QString TControlFormMonitor::Text() const
{
    return m_memo ? m_memo->toPlainText() : QString();
}

void TControlFormMonitor::Line(const QString& text)
{
    if (m_memo)
        m_memo->appendPlainText(text);
}

void TControlFormMonitor::Step(const QString& text)
{
    Line(QStringLiteral("**** ") + text);
}

void TControlFormMonitor::Block(const QStringList& lines)
{
    Line(QString(kFrameLine, u'*'));
    for (const QString& l : lines)
        Line(QStringLiteral(" ") + l);
    Line(QString(kFrameLine, u'*'));
}

void TControlFormMonitor::TimeoutBlock(const QString& first, uint16_t flowControl, const QStringList& hardwareHints,
                                       const QStringList& xonHints)
{
    QStringList lines{first};
    if (flowControl == 2)
        lines += hardwareHints;
    else if (flowControl != 0)
        lines += xonHints;
    Block(lines);
}

void ApplyControlFormButtons(const TControlFormButtons& b, bool busy, bool jobSelected)
{
    for (QWidget* w : {b.refresh, b.list, b.frame, b.ok})
        if (w)
            w->setEnabled(!busy);
    for (QWidget* w : {b.add, b.save})
        if (w)
            w->setEnabled(!w->isHidden() && !busy);
    if (b.erase)
        b.erase->setEnabled(!busy && jobSelected);
    if (b.stop)
        b.stop->setEnabled(busy);
}

QString LineToQString(const std::string& bytes)
{
    const std::u16string t = Cp1252ToU16(bytes);
    return QString::fromUtf16(t.data(), qsizetype(t.size()));
}

std::string QStringToLine(const QString& text)
{
    return U16ToCp1252(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size())));
}

QString GsiJobListLine(const std::string& reply, const QString& emptyName, const QString& unit1, const QString& unit2,
                       int32_t* number)
{
    int n = 0, c1 = 0, c2 = 0;
    std::string name = reply;
    const size_t comma = reply.find(',');
    if (comma != std::string::npos) {
        // what follows the name: 255 characters from its comma on
        name = reply.substr(0, comma) + reply.substr(std::min(reply.size(), comma + 255));
        const std::string numbers = reply.substr(comma + 1, 254);
        std::sscanf(numbers.c_str(), "%d,%d,%d", &n, &c1, &c2);
    }
    QString shown = name.empty() ? QStringLiteral("<*** ") + emptyName + QStringLiteral(" ***>") : LineToQString(name);
    shown = shown.leftJustified(30, u' ', true);
    if (number)
        *number = n;
    return FormatPrintf(u"%02d", {n}) + QStringLiteral(": ") + shown + QString::number(c1) + u' ' + unit1 +
           QStringLiteral(", ") + QString::number(c2) + u' ' + unit2;
}

bool ReadStreamLines(IStream* stream, QStringList& lines)
{
    if (!stream || FAILED(stream->Seek(0, STREAM_SEEK_SET, nullptr)))
        return false;
    std::string bytes;
    char buffer[4096];
    for (;;) {
        uint32_t got = 0;
        if (FAILED(stream->Read(buffer, sizeof buffer, &got)))
            return false;
        if (got == 0)
            break;
        bytes.append(buffer, got);
    }
    QString text = LineToQString(bytes);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    lines = text.split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return true;
}
