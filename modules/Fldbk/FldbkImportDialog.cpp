/*
 * Lets the user pick a driver, one of its models and a job file or a direct download, and hands
 * the pick back as plain values. Choosing a driver loads it into a reader, whose models fill the
 * second list; choosing a model sets the description and whether the download box shows. These
 * steps end in the same check that enables OK, which needs a loaded reader, a model, and a file
 * name or the ticked box. Accepting stores the choice in the ini file, and the next dialog starts
 * from it.
 */
#include "modules/Fldbk/FldbkImportDialog.h"

#include "modules/Fldbk/FldbkMessages.h"
#include "platform/ini/IniFile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace {
const QString kSection = QStringLiteral("DataRecLoad");
}

TFldbkImportDialog::TFldbkImportDialog(const QString& driverFolder, const QString& iniPath, QWidget* parent)
    : QDialog(parent), m_driverFolder(driverFolder), m_iniPath(iniPath)
{
    setObjectName(QStringLiteral("FldbkImportDialog"));
    setWindowTitle(FldbkMsg(110));
    auto* form = new QFormLayout;
    m_driver = new QComboBox(this);
    m_driver->setObjectName(QStringLiteral("cbDriver"));
    m_model = new QComboBox(this);
    m_model->setObjectName(QStringLiteral("cbModel"));
    m_modelText = new QLabel(this);
    m_modelText->setObjectName(QStringLiteral("lbModelText"));
    m_modelText->setWordWrap(true);
    m_file = new QLineEdit(this);
    m_file->setObjectName(QStringLiteral("edFile"));
    m_browse = new QPushButton(FldbkMsg(114), this);
    m_browse->setObjectName(QStringLiteral("btnBrowse"));
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(m_file, 1);
    fileRow->addWidget(m_browse);
    m_download = new QCheckBox(FldbkMsg(115), this);
    m_download->setObjectName(QStringLiteral("chkDownload"));
    m_problem = new QLabel(this);
    m_problem->setObjectName(QStringLiteral("lbProblem"));
    m_problem->setWordWrap(true);
    form->addRow(FldbkMsg(111), m_driver);
    form->addRow(FldbkMsg(112), m_model);
    form->addRow(QString(), m_modelText);
    form->addRow(FldbkMsg(113), fileRow);
    form->addRow(QString(), m_download);
    auto* buttons = new QDialogButtonBox(this);
    m_ok = buttons->addButton(FldbkMsg(116), QDialogButtonBox::AcceptRole);
    m_ok->setObjectName(QStringLiteral("btnOk"));
    buttons->addButton(FldbkMsg(117), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("btnCancel"));
    auto* top = new QVBoxLayout(this);
    top->addLayout(form);
    top->addWidget(m_problem);
    top->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_browse, &QPushButton::clicked, this, &TFldbkImportDialog::Browse);
    connect(m_file, &QLineEdit::textChanged, this, &TFldbkImportDialog::UpdateOk);
    // While the box is ticked the file field plays no part, but its text stays and counts again
    // once the box is cleared.
    connect(m_download, &QCheckBox::toggled, this, [this](bool on) {
        m_file->setEnabled(!on);
        m_browse->setEnabled(!on);
        UpdateOk();
    });
    connect(m_model, &QComboBox::currentIndexChanged, this, &TFldbkImportDialog::ModelChanged);

    const QStringList drivers =
        QDir(driverFolder)
            .entryList({QStringLiteral("*.drd")}, QDir::Files | QDir::Readable, QDir::Name | QDir::IgnoreCase);
    // Each driver by what it says it is (a newcomer cannot tell from "tsdrvOrvik" which reads
    // GSI), in that order; the file name when it says nothing, and as the tip.
    struct TEntry {
        QString text, path;
    };
    std::vector<TEntry> entries;
    for (const QString& d : drivers) {
        const QString path = QDir(driverFolder).filePath(d);
        // This reader only asks the driver for its description and ends with the pass; the chosen
        // driver is loaded again in DriverChanged.
        CFldbkJobReader reader;
        QString text = reader.LoadDriver(path) ? reader.Description() : QString();
        if (text.isEmpty())
            text = QFileInfo(d).completeBaseName();
        entries.push_back({text, path});
    }
    // The sort is stable, so drivers with equal descriptions stay in the order of their file
    // names.
    std::stable_sort(entries.begin(), entries.end(), [](const TEntry& a, const TEntry& b) {
        return QString::compare(a.text, b.text, Qt::CaseInsensitive) < 0;
    });
    for (const TEntry& e : entries) {
        m_driver->addItem(e.text, e.path);
        m_driver->setItemData(m_driver->count() - 1, QFileInfo(e.path).fileName(), Qt::ToolTipRole);
    }
    const TIniFile ini(m_iniPath);
    m_lastFolder = ini.ReadString(kSection, QStringLiteral("Folder"));
    const int lastDriver = DriverIndex(ini.ReadString(kSection, QStringLiteral("Driver")));
    const int lastModel = ini.ReadInteger(kSection, QStringLiteral("Model"), 0);
    // Connected only now: the first addItem makes entry 0 current and would have loaded that
    // driver before the remembered one is known.
    connect(m_driver, &QComboBox::currentIndexChanged, this, &TFldbkImportDialog::DriverChanged);
    // The reader is still null here, so OK stays disabled whatever the file field holds.
    if (drivers.isEmpty()) {
        m_problem->setText(FldbkMsg(120).arg(QDir::toNativeSeparators(driverFolder)));
        UpdateOk();
        return;
    }
    // Entry 0 is already current, so setting it again would signal nothing, while another index
    // would. Blocking the signal and calling DriverChanged by hand loads the driver exactly once
    // either way.
    m_driver->blockSignals(true);
    m_driver->setCurrentIndex(lastDriver >= 0 ? lastDriver : 0);
    m_driver->blockSignals(false);
    DriverChanged(m_driver->currentIndex());
    // The model is remembered by position, which means something only in the remembered driver's
    // list. With 4 models a stored 4 is ignored and the first model stays.
    if (lastDriver >= 0 && lastModel >= 0 && lastModel < m_model->count())
        m_model->setCurrentIndex(lastModel);
}

TFldbkImportDialog::~TFldbkImportDialog() = default;

int TFldbkImportDialog::DriverIndex(const QString& baseName) const
{
    // Folder, extension and case do not count, as the ini file holds the bare name:
    // "Drivers/Abc.drd" matches "abc".
    for (int i = 0; i < m_driver->count(); ++i)
        if (QFileInfo(m_driver->itemData(i).toString()).completeBaseName().compare(baseName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool TFldbkImportDialog::HasDrivers() const
{
    return m_driver->count() > 0;
}

QString TFldbkImportDialog::PatternFilter(const QString& modelName, const QString& patterns)
{
    QStringList list;
    // Semicolons, commas and blanks all separate, and a repeated pattern is dropped: "*.gsi;*.txt,
    // *.gsi" for model "A" gives "A (*.gsi *.txt);;", with message 119 after it as the last
    // filter.
    for (const QString& p : patterns.split(QRegularExpression(QStringLiteral("[;,\\s]+")), Qt::SkipEmptyParts))
        if (!list.contains(p))
            list << p;
    QString filter;
    if (!list.isEmpty())
        filter =
            QStringLiteral("%1 (%2);;").arg(modelName.isEmpty() ? QStringLiteral("Job") : modelName, list.join(u' '));
    return filter + FldbkMsg(119);
}

void TFldbkImportDialog::DriverChanged(int index)
{
    // Clearing a filled list signals index -1, which would run ModelChanged in the middle of the
    // switch.
    m_model->blockSignals(true);
    m_model->clear();
    m_model->blockSignals(false);
    m_problem->clear();
    m_reader.reset();
    if (index < 0)
        return UpdateOk();
    // The reader becomes the member only after its driver has loaded. A failed load leaves
    // m_reader null, which disables OK and makes Browse return at once.
    auto reader = std::make_unique<CFldbkJobReader>();
    if (!reader->LoadDriver(m_driver->itemData(index).toString())) {
        m_problem->setText(reader->Error());
        FitContents();
        return UpdateOk();
    }
    m_model->blockSignals(true);
    for (const TFldbkModelInfo& m : reader->Models())
        m_model->addItem(m.text[0]);
    m_model->blockSignals(false);
    m_reader = std::move(reader);
    // The first item became current while signals were blocked, so this line signals nothing; the
    // direct call after it brings the text, the box and OK up to date.
    m_model->setCurrentIndex(0);
    ModelChanged(0);
}

void TFldbkImportDialog::ModelChanged(int index)
{
    // The index can be -1, and DriverChanged passes 0 even for a driver without models. Both end
    // as a null model, with no text and no download.
    const bool valid = m_reader && index >= 0 && size_t(index) < m_reader->Models().size();
    const TFldbkModelInfo* m = valid ? &m_reader->Models()[size_t(index)] : nullptr;
    QStringList parts;
    if (m)
        for (int i = 1; i < 3; ++i)
            if (!m->text[i].isEmpty())
                parts << m->text[i];
    m_modelText->setText(parts.join(QStringLiteral(" - ")));
    const bool direct = m && m->directControl;
    m_download->setVisible(direct);
    // Hiding the box is not enough: left ticked, it would keep the file field disabled and let
    // UpdateOk accept a download this model does not offer.
    if (!direct)
        m_download->setChecked(false);
    UpdateOk();
    FitContents();
}

void TFldbkImportDialog::FitContents()
{
    // Before the dialog is shown, showing it sizes it to its contents.
    QLayout* top = layout();
    if (!top || !isVisible())
        return;
    // A word-wrapped text is as tall as the width it gets: the layout's minimum does not grow
    // with it, so a description that wraps to a second line would be cut at the bottom.
    top->activate();
    // The present width is the least to work with. At 400 by 300, a layout that needs 340 in
    // height makes the dialog 400 by 340; one that needs 250 changes nothing.
    const int width = std::max(this->width(), minimumSizeHint().width());
    const int height = top->hasHeightForWidth() ? top->totalHeightForWidth(width) : sizeHint().height();
    if (width > this->width() || height > this->height())
        resize(width, std::max(height, this->height()));
}

void TFldbkImportDialog::Browse()
{
    const int index = m_model->currentIndex();
    if (!m_reader || index < 0 || size_t(index) >= m_reader->Models().size())
        return;
    const TFldbkModelInfo& m = m_reader->Models()[size_t(index)];
    // The folder of the file already named goes first; the remembered one serves only for an empty
    // field.
    QString start = m_file->text().isEmpty() ? m_lastFolder : QFileInfo(m_file->text()).absolutePath();
    const QString file = QFileDialog::getOpenFileName(this, FldbkMsg(118), start, PatternFilter(m.text[0], m.text[3]));
    if (!file.isEmpty())
        m_file->setText(QDir::toNativeSeparators(file));
}

void TFldbkImportDialog::UpdateOk()
{
    const bool model = m_reader && m_model->currentIndex() >= 0;
    m_ok->setEnabled(model && (m_download->isChecked() || !m_file->text().trimmed().isEmpty()));
}

// Reads only the widgets and not m_reader, so it still answers after accept has let the driver go.
TFldbkImportChoice TFldbkImportDialog::Choice() const
{
    TFldbkImportChoice c;
    c.driverPath = m_driver->currentData().toString();
    c.modelIndex = m_model->currentIndex();
    c.download = m_download->isChecked();
    if (!c.download)
        c.file = QDir::fromNativeSeparators(m_file->text().trimmed());
    return c;
}

void TFldbkImportDialog::accept()
{
    const TFldbkImportChoice c = Choice();
    TIniFile ini(m_iniPath);
    ini.BeginUpdate();
    ini.WriteString(kSection, QStringLiteral("Driver"), QFileInfo(c.driverPath).completeBaseName());
    ini.WriteInteger(kSection, QStringLiteral("Model"), c.modelIndex);
    // A download has no file, so the remembered folder stays for the next job read from disk.
    if (!c.file.isEmpty())
        ini.WriteString(kSection, QStringLiteral("Folder"), QFileInfo(c.file).absolutePath());
    ini.EndUpdate();
    // The driver goes before the import loads it again.
    m_reader.reset();
    QDialog::accept();
}
