// The start-up choice of the language: the language picker, shown when "Lang.ini" names none.
// The look-up of the texts themselves is in LangSupport.cpp, which needs no windows.

#include "app/core/AppFolders.h"
#include "app/FormSelectLang.h"
#include "app/core/LangSupport.h"
#include "platform/ini/IniFile.h"
#include "platform/numbers/NumConvert.h"

#include <QWidget>

namespace {
QString LangIniPath()
{
    return GetAppFolder(10100) + QStringLiteral("Lang.ini");
}
} // namespace

int InitLanguage(QWidget* windowToHide, bool& cancelled, bool forcePicker)
{
    cancelled = false;
    const QString langIni = LangIniPath();
    QString code = IniReadString(langIni, QStringLiteral("LINGUA"), QStringLiteral("ID"), QStringLiteral("xx"));

    if (forcePicker || code == QLatin1String("xx")) {
        bool ok = false;
        int count = IniReadString(langIni, QStringLiteral("ELENCO"), QStringLiteral("0"), QStringLiteral("0"))
                        .trimmed()
                        .toInt(&ok);
        if (!ok || count < 0)
            count = 0;
        if (count == 0) {
            code = QStringLiteral("it");
        } else {
            TFormSelectLang picker;
            for (int i = 1; i <= count; ++i) {
                const QString entry = IniReadString(langIni, QStringLiteral("ELENCO"), QString::number(i), QString());
                picker.AddLanguage(i - 1, entry.mid(4));
            }
            if (windowToHide)
                windowToHide->hide();
            const int result = picker.exec();
            if (windowToHide)
                windowToHide->show();
            if (result == QDialog::Accepted) {
                const int value = picker.GetSelectedLanguage();
                if (value < 0) {
                    cancelled = true;
                } else {
                    const QString entry =
                        IniReadString(langIni, QStringLiteral("ELENCO"), QString::number(value + 1), QString());
                    code = entry.mid(1, 2);
                }
            } else {
                cancelled = true;
            }
        }
    }
    if (cancelled)
        return -1;

    const int langId = LangIdFromCode(code);
    IniWriteString(langIni, QStringLiteral("LINGUA"), QStringLiteral("ID"), code);
    // New users' folders start from the installation's template: it keeps the last choice. An
    // installed program folder is read-only, and then keeps its own.
    const QString templateConfig = GetProgramFolder() + QStringLiteral("to_doc_folder/Config/");
    if (IsFolderWritable(templateConfig))
        IniWriteString(templateConfig + QStringLiteral("Lang.ini"), QStringLiteral("LINGUA"), QStringLiteral("ID"),
                       code);

    // (The raster library takes the language here, imgmgrSetLang, once it exists.)
    const std::u16string langFolder = GetAppFolder(500).toStdU16String();
    NumMsgSetLang(langFolder.c_str(), langId);
    LoadMessageFile(GetAppFolder(500), langId);
    // (The CAD-option library takes the extension here, gcSetLangExt, once it exists.)
    return langId;
}
