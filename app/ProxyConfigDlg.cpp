/*
 * Builds the proxy dialog in code, fills it from ReadProxySettings and hands the confirmed values
 * to WriteProxySettings. The constructor runs in a fixed order: widgets, layouts, signals, texts,
 * stored values and last the enabling of the fields, which depends on the radio button the stored
 * mode has checked. While the dialog is open the widgets alone hold the user's input; btnOkClick
 * gathers it into a new TProxySettings and closes the dialog only after a successful write.
 */
#include "app/ProxyConfigDlg.h"

#include "app/BrevantIni.h"
#include "app/core/LangSupport.h"
#include "app/ProxySettings.h"

#include "platform/ui/MessageBox.h"

#include <QDir>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Makes a widget and gives it a Qt object name, so that it can be found by that name. The parent
// passed in args owns the widget, so nothing here is deleted by hand.
template <class W, class... A> W* Named(const char* name, A&&... args)
{
    auto* w = new W(std::forward<A>(args)...);
    w->setObjectName(QLatin1String(name));
    return w;
}

} // namespace

int ParseProxyPort(const QString& text)
{
    // Counts the leading ASCII digits; isDigit alone would also accept the digits of other
    // scripts. Counting stops at six, which is enough to exceed 65535 and still fits an int.
    const QString t = text.trimmed();
    qsizetype digits = 0;
    while (digits < t.size() && digits < 6 && t[digits].isDigit() && t[digits].unicode() < 128)
        ++digits;
    // No digit at all, or a seventh one after the six counted: "abc" and "1234567" both give 0
    // without a conversion.
    if (digits == 0 || (digits == 6 && digits < t.size() && t[digits].isDigit()))
        return 0;
    // Only the counted digits are converted: "8080/x" gives 8080, while "70000" converts but fails
    // the range and gives 0.
    const int port = t.left(digits).toInt();
    return port >= 1 && port <= 65535 ? port : 0;
}

TProxyConfigDlg::TProxyConfigDlg(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("ProxyConfigDlg"));
    setModal(true);

    rbUseSystemSettings = Named<QRadioButton>("rbUseSystemSettings", this);
    rbUseCustomSettings = Named<QRadioButton>("rbUseCustomSettings", this);
    gbProxyServer = Named<QGroupBox>("gbProxyServer", this);
    lblProtocolType = Named<QLabel>("lblProtocolType", gbProxyServer);
    lblProxyAddress = Named<QLabel>("lblProxyAddress", gbProxyServer);
    lblPort = Named<QLabel>("lblPort", gbProxyServer);
    lblProtocolHTTP = Named<QLabel>("lblProtocolHTTP", gbProxyServer);
    edProxyAddressHTTP = Named<QLineEdit>("edProxyAddressHTTP", gbProxyServer);
    edPortHTTP = Named<QLineEdit>("edPortHTTP", gbProxyServer);
    Bevel1 = Named<QFrame>("Bevel1", gbProxyServer);
    Bevel1->setFrameShape(QFrame::HLine);
    lblAuthInfo = Named<QLabel>("lblAuthInfo", gbProxyServer);
    lblAuthInfo->setWordWrap(true);
    lblUserName = Named<QLabel>("lblUserName", gbProxyServer);
    edUserName = Named<QLineEdit>("edUserName", gbProxyServer);
    lblPassword = Named<QLabel>("lblPassword", gbProxyServer);
    edPassword = Named<QLineEdit>("edPassword", gbProxyServer);
    edPassword->setEchoMode(QLineEdit::Password);
    lblNote1 = Named<QLabel>("lblNote1", this);
    lblNote1->setWordWrap(true);
    btnOk = Named<QPushButton>("btnOk", this);
    // The default button also answers Enter pressed in one of the edits, so Enter confirms the
    // dialog.
    btnOk->setDefault(true);
    btnCancel = Named<QPushButton>("btnCancel", this);

    auto* grid = new QGridLayout(gbProxyServer);
    grid->addWidget(lblProtocolType, 0, 0);
    grid->addWidget(lblProxyAddress, 0, 1);
    grid->addWidget(lblPort, 0, 2);
    grid->addWidget(lblProtocolHTTP, 1, 0);
    grid->addWidget(edProxyAddressHTTP, 1, 1);
    grid->addWidget(edPortHTTP, 1, 2);
    grid->addWidget(Bevel1, 2, 0, 1, 3);
    grid->addWidget(lblAuthInfo, 3, 0, 1, 3);
    grid->addWidget(lblUserName, 4, 0);
    grid->addWidget(edUserName, 4, 1, 1, 2);
    grid->addWidget(lblPassword, 5, 0);
    grid->addWidget(edPassword, 5, 1, 1, 2);
    grid->setColumnStretch(1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* column = new QVBoxLayout(this);
    column->addWidget(rbUseSystemSettings);
    column->addWidget(rbUseCustomSettings);
    column->addWidget(gbProxyServer);
    column->addWidget(lblNote1);
    column->addLayout(buttons);

    // clicked comes from the user's action and not from setChecked, which is why the constructor
    // calls EnableFields itself after LoadSettings.
    connect(rbUseSystemSettings, &QRadioButton::clicked, this, &TProxyConfigDlg::EnableFields);
    connect(rbUseCustomSettings, &QRadioButton::clicked, this, &TProxyConfigDlg::EnableFields);
    connect(btnOk, &QPushButton::clicked, this, &TProxyConfigDlg::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    SetTexts();
    LoadSettings();
    EnableFields();
}

// Takes every caption from the loaded message file by number; a new widget with a caption needs
// its line here, as the constructor sets none.
void TProxyConfigDlg::SetTexts()
{
    setWindowTitle(LoadLangString(206000));
    gbProxyServer->setTitle(u' ' + LoadLangString(206001) + u' ');
    rbUseSystemSettings->setText(LoadLangString(206002));
    rbUseCustomSettings->setText(LoadLangString(206003));
    lblProtocolType->setText(LoadLangString(206004));
    lblProxyAddress->setText(LoadLangString(206005));
    lblPort->setText(LoadLangString(206006));
    lblProtocolHTTP->setText(LoadLangString(206007));
    lblNote1->setText(LoadLangString(206008));
    btnOk->setText(LoadLangString(206009));
    btnCancel->setText(LoadLangString(206010));
    lblAuthInfo->setText(LoadLangString(206013) + u' ' + LoadLangString(206014));
    lblUserName->setText(LoadLangString(206015));
    lblPassword->setText(LoadLangString(206016));
}

// Both radio buttons have the dialog as parent, which makes them exclusive: checking one is enough
// to clear the other. The server fields are filled in system mode too, so switching to the custom
// settings shows the stored values.
void TProxyConfigDlg::LoadSettings()
{
    const TProxySettings s = ReadProxySettings();
    (s.Mode == 0 ? rbUseSystemSettings : rbUseCustomSettings)->setChecked(true);
    edProxyAddressHTTP->setText(s.AddressHTTP);
    edPortHTTP->setText(QString::number(s.PortHTTP));
    edUserName->setText(s.UserID);
    edPassword->setText(s.Password);
}

// Greys the server fields while the system's proxy is chosen. Their contents stay, so changing the
// choice back and forth loses nothing typed. A new field of the group has to be added to this list
// to follow the choice.
void TProxyConfigDlg::EnableFields()
{
    const bool custom = !rbUseSystemSettings->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{lblProtocolType, lblProxyAddress, lblPort, lblProtocolHTTP,
                                                      edProxyAddressHTTP, edPortHTTP, Bevel1, lblAuthInfo, lblUserName,
                                                      edUserName, lblPassword, edPassword})
        w->setEnabled(custom);
}

void TProxyConfigDlg::btnOkClick()
{
    TProxySettings s;
    s.Mode = rbUseCustomSettings->isChecked() ? 1 : 0;
    // An empty port field keeps this 80. In system mode the address and credentials stay empty and
    // no field is checked, so a bad port left in a greyed edit does not stop the user from
    // confirming.
    s.PortHTTP = 80;
    QString message;
    if (s.Mode == 1) {
        s.AddressHTTP = edProxyAddressHTTP->text().trimmed();
        const QString port = edPortHTTP->text().trimmed();
        // The address is checked first and the port only when there is an address, so one message
        // at most is shown per click.
        if (s.AddressHTTP.isEmpty()) {
            message = LoadLangString(206011);
        } else if (!port.isEmpty()) {
            // 0 is free to mean a refusal because it is not a valid port: "80a" is stored as 80,
            // "0" and "65536" bring up the message.
            s.PortHTTP = ParseProxyPort(port);
            if (s.PortHTTP == 0)
                message = LoadLangString(206012);
        }
        // Unlike the address and the port, the credentials are taken exactly as typed, since
        // blanks may belong to them.
        s.UserID = edUserName->text();
        s.Password = edPassword->text();
    }
    // A text in message is what marks the input as refused; returning before accept keeps the
    // dialog open with the fields as they are.
    if (!message.isEmpty()) {
        brvMsgBox(nullptr, message, windowTitle(), MB_OK | MB_ICONINFORMATION | MB_TOPMOST);
        return;
    }
    QString error;
    if (!WriteProxySettings(s, &error)) {
        // Nothing was stored: the user can correct the cause and confirm again.
        const QString path = QDir::toNativeSeparators(TBrevantIni::Paths()[BREVANTINI_ALLUSERS]);
        brvMsgBox(nullptr, FormatLangString(206017, path, error), windowTitle(), MB_OK | MB_ICONERROR | MB_TOPMOST);
        return;
    }
    accept();
}
