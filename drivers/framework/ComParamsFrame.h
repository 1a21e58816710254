#pragma once
// The serial parameter panel of the driver control forms: port, speed, data bits, parity, stop
// bits, flow control and, behind "Avanzate >>", the flow-control characters, the five framing
// sequences and the time-out. It edits its own TDRSerialSettings, writing every change into it
// at once, and puts it on a serial channel before a port is opened.

#include "drivers/framework/DriverInterface.h"

#include <QFrame>
#include <QString>

#include <array>
#include <functional>
#include <string>
#include <string_view>

class QComboBox;
class QLabel;
class QLineEdit;
struct ISerialChannel;

class TComParamsFrame : public QFrame {
    Q_OBJECT
public:
    // Message text by id (drivers pass their message file).
    using TTextSource = std::function<QString(int32_t id)>;

    explicit TComParamsFrame(QWidget* parent = nullptr);

    // Captions, list items and hints from firstId on (the forms pass 50000).
    void SetTexts(int32_t firstId, const TTextSource& text);
    // Shows the record and takes it over.
    void SetSettings(const TDRSerialSettings& settings);
    // The edited record (all 194 bytes go back to the host when its form closes with OK).
    const TDRSerialSettings& Settings() const { return m_settings; }
    // Writes the record into the channel's line parameters.
    void ApplyToChannel(ISerialChannel* channel) const;

    // Sequence texts: items separated by commas, each a decimal byte 0..255 or characters
    // between single quotes (Windows-1252). Bad items are skipped; an unclosed quote ends.
    static std::string DecodeSequence(const QString& text);
    static QString EncodeSequence(std::string_view bytes);

    void StoreComboSettings();
    void TBXLink1Click();

private:
    enum Seq { SeqXOn, SeqXOff, SeqBof, SeqBot, SeqEol, SeqEot, SeqEof, SeqCount };
    void SequenceChanged(int which);
    void TimeoutChanged();
    void RunEditHandlers();
    QLineEdit* SeqEdit(int which) const;
    QLabel* SeqLabel(int which) const;

    QComboBox* cbPort;
    QComboBox* cbBaudRate;
    QComboBox* cbDataBits;
    QComboBox* cbParity;
    QComboBox* cbStopBits;
    QComboBox* cbFlowControl;
    QLabel* TBXLink1;
    QWidget* apFlowControlChars;
    std::array<QLineEdit*, SeqCount> m_edits{};
    std::array<QLabel*, SeqCount> m_previews{};
    QLineEdit* edTimeout;
    std::array<QLabel*, 17> m_captions{}; // lblPort, TBXLabel2 .. TBXLabel16 in SetTexts order
    TTextSource m_text;
    int32_t m_firstId = 50000;
    QString m_linkCaption[2]; // hidden, shown

    TDRSerialSettings m_settings{};
    std::array<std::string, SeqCount> m_sequences;
    bool m_updating = false;
};
