// An ini file: every value read in each way, then one written back and the file read again.

#include "fuzz/FuzzSupport.h"
#include "platform/ini/IniFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = FuzzInputFile(data, size, QStringLiteral("input.ini"));
    TIniFile ini(path);
    const QStringList sections = ini.ReadSections();
    for (const QString& section : sections)
        for (const QString& key : ini.ReadSection(section)) {
            ini.ReadString(section, key);
            ini.ReadInteger(section, key, 0);
            ini.ReadBool(section, key, false);
            ini.ReadFloat(section, key, 0.0);
        }
    ini.WriteString(sections.isEmpty() ? QStringLiteral("Fuzz") : sections.first(), QStringLiteral("Key"),
                    QStringLiteral("value"));
    ini.Reload();
    ini.ReadSections();
    return 0;
}
