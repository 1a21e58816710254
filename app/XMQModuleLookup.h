#pragma once
// What the about window asks of the add-on module host: whether it loaded a module file. Until
// the module host exists, GetXMQModuleLookup answers with a stand-in that has loaded nothing.

#include <QString>

class IXMQModuleLookup {
public:
    virtual ~IXMQModuleLookup() = default;
    // Whether the module of that file name (without folder) is loaded.
    virtual bool IsModuleLoaded(const QString& fileName) const = 0;
};

// The program's module host, or the stand-in; never null.
IXMQModuleLookup* GetXMQModuleLookup();
// The module host installs itself here (null puts the stand-in back).
void SetXMQModuleLookup(IXMQModuleLookup* host);
