#pragma once
// What the project and its documents ask of the add-on module host (the main window's
// CXMQManager): the loaded modules by name, each module's data in the project file, the project's
// notices and the modules' interfaces. The document layer knows the host through this interface
// only.

#include "app/XmqInterface.h"

#include <QString>

class IXMQProjectHost {
public:
    virtual ~IXMQProjectHost() = default;

    virtual int GetModuleCount() const = 0;
    // The module's name (empty out of range).
    virtual QString GetModuleName(int index) const = 0;
    // Whether the module exports "XmqSave" (false out of range).
    virtual bool ModuleCanSave(int index) const = 0;
    // The index of the loaded module of that name (case ignored), or -1.
    virtual int FindModule(const QString& name) const = 0;
    // Hands the module its stored data ("XmqLoad"), or tells it that none was stored
    // ("XmqOnLoadFailInit") when storage is null. A module that throws is reported, not passed on.
    virtual void LoadModuleData(int index, IProject* project, IStorage* storage) = 0;
    // The module's "XmqSave" into its storage: its answer; E_NOTIMPL without the export, E_FAIL
    // when the module throws.
    virtual HRESULT SaveModuleData(int index, IProject* project, IStorage* storage) = 0;
    // "XmqNotify" of every module that exports it, in load order.
    virtual void NotifyModules(IProject* project, int32_t code, intptr_t parameter, TXmqFolderCallback callback) = 0;
    // The interface of the module of that file name ("XmqGetInterface"), with the module's
    // reference; null when none.
    virtual void GetModuleInterface(const QString& name, IUnknown** out) = 0;
};
