#pragma once
// The renumbering options asked before a Psion PSN book is read: stations times 100 or 1000, and
// points renumbered by adding their station's number.

#include <QDialog>

#include <cstdint>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

// Bits of the options word: 0 and 1 the station renumbering (0 none, 1 times 100, 2 times 1000),
// bit 4 the points too.
inline constexpr uint32_t PSN_STATIONS_MASK = 0x03;
inline constexpr uint32_t PSN_STATIONS_TIMES_100 = 1;
inline constexpr uint32_t PSN_STATIONS_TIMES_1000 = 2;
inline constexpr uint32_t PSN_RENUMBER_POINTS = 0x10;
inline constexpr uint32_t PSN_OPTIONS_PRESET = PSN_STATIONS_TIMES_100 | PSN_RENUMBER_POINTS;

class TPsionPsiOptionsForm : public QDialog {
public:
    explicit TPsionPsiOptionsForm(QWidget* parent = nullptr);

    void SetOptions(uint32_t options);
    uint32_t Options() const;

    QGroupBox* GroupBox1;
    QRadioButton* rbStzRenNone;
    QRadioButton* rbStzRenMul100;
    QRadioButton* rbStzRenMul1000;
    QCheckBox* cbPntRename;
    QPushButton* btnOk;
    QPushButton* btnCancel;
    QLabel* Label1;
    QLabel* Label2;
};

// Asks for the options: the host's answer (form name "PsionPsiOptionsForm": the word in decimal,
// or Cancel) when it has one, else the form; without a display the word stands as given. True
// when confirmed; options is then the choice, otherwise unchanged.
bool ShowPsionPsiOptions(uint32_t& options);
