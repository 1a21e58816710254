#pragma once
// The proxy settings dialog (command "edit.options.proxy"): the system's proxy or an HTTP proxy
// server with its port and credentials. Confirming validates and writes; Cancel writes nothing.

#include <QDialog>

class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class TProxyConfigDlg : public QDialog {
    Q_OBJECT
public:
    explicit TProxyConfigDlg(QWidget* owner = nullptr);

    QRadioButton* rbUseSystemSettings = nullptr;
    QRadioButton* rbUseCustomSettings = nullptr;
    QGroupBox* gbProxyServer = nullptr;
    QLabel* lblProtocolType = nullptr;
    QLabel* lblProxyAddress = nullptr;
    QLabel* lblPort = nullptr;
    QLabel* lblProtocolHTTP = nullptr;
    QLineEdit* edProxyAddressHTTP = nullptr;
    QLineEdit* edPortHTTP = nullptr;
    QFrame* Bevel1 = nullptr;
    QLabel* lblNote1 = nullptr;
    QLabel* lblAuthInfo = nullptr;
    QLabel* lblUserName = nullptr;
    QLineEdit* edUserName = nullptr;
    QLabel* lblPassword = nullptr;
    QLineEdit* edPassword = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

    // "Conferma": validates, writes and closes with OK; keeps the dialog open on a refusal.
    void btnOkClick();

private:
    void SetTexts();
    void LoadSettings();
    void EnableFields();
};

// The port text as the dialog reads it: leading blanks, then a decimal number (what follows the
// digits is ignored: "80a" is 80); 0 when the text does not begin with a number or the number
// lies outside 1 to 65535.
int ParseProxyPort(const QString& text);
