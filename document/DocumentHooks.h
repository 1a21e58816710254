#pragma once
// What the document layer asks of the windows above it. The document knows windows only as
// QObjects (it posts messages to them and keeps them by weak pointer); whatever a window must do
// as a widget goes through these hooks. The main window fills in TDocumentHooks at start-up
// (mainwindow/DocumentHooksImpl.cpp) and a project's TProjectWindowLink when it makes the
// project; anything left empty is done without windows (batch work and tests): the text scale
// keeps its starting value, no wait cursor is shown, no command is run, and windows are neither
// captioned, shown, focused nor repainted.

#include "platform/cadengine/FrameParams.h"
#include "platform/com/HResult.h"

#include <QString>

#include <functional>
#include <utility>
#include <vector>

class QObject;
class CB3DProject;
struct GfxRotoTransStreamableCoeffs;
struct SFontDlgItem;
struct TFormLayersParams;
struct SPrjToken;
struct IProgressInterface;
class CDocument;
class CGCadPalette;
struct SContourStyle;
struct SCDLOptionValues;
struct IInOutManager;
struct IStream;

// The automatic label a new point gets: its text template, height in metres (0 or less: the
// engine's default) and offset from the point.
struct TAutoLabel {
    QString Text;
    double Size = 0.002;
    double DeltaX = 0.0;
    double DeltaY = 0.0;
};

struct TDocumentHooks {
    // Asks for the scale that converts the texts of an imported file to real coordinates.
    std::function<double(QObject* owner, double initial)> AskTextScale;
    // Shows the wait cursor for the length of a save or load (true) and takes it away (false).
    std::function<void(bool busy)> ShowBusy;
    // Runs a command of the main window by its name.
    std::function<void(QObject* mainWindow, const QString& name)> ExecuteCommandByName;
    // Gives a window its caption (only when it differs).
    std::function<void(QObject* window, const QString& caption)> SetWindowCaption;
    // Shows a window, restored when it is minimised.
    std::function<void(QObject* window)> ShowWindow;
    // Moves the keyboard focus to a window that does not have it.
    std::function<void(QObject* window)> FocusWindow;
    // Repaints a window.
    std::function<void(QObject* window)> RepaintWindow;
    // Whether new points get an automatic label, and which; empty: they get none.
    std::function<bool(TAutoLabel& label)> AutoLabel;
    // The program folder (where the document drivers lie); empty: the executable's folder.
    std::function<QString()> ProgramFolder;
    // Makes the progress object of a project (the caller owns it); null without windows.
    std::function<IProgressInterface*()> CreateProgress;
    // Clears the progress window's report and message lines; nothing without windows.
    std::function<void()> ResetProgress;
    // The contour-line options dialog bound to the document and its two styles; true on OK, with
    // the values taken back. Empty: the dialog is never confirmed.
    std::function<bool(CDocument* document, SContourStyle* ordinary, SContourStyle* index, SCDLOptionValues& values)>
        ShowContourLineOptions;
    // Runs a command of the main window by its id with its parameter; true when it was handled.
    std::function<bool(int32_t id, intptr_t parameter)> ExecuteCommand;
    // The proxy settings (password from its store); false when they cannot be read.
    std::function<bool(int& mode, QString& address, int& port, QString& user, QString& password)> ReadProxySettings;
    // The main window as owner of the document's dialogs; null without one.
    std::function<QObject*()> MainWindow;
    // Whether points made by modules go to the typologies module.
    std::function<bool()> AutoTypologies;
    // Hides and shows the progress dialog around a question.
    std::function<void(bool show)> ShowProgressDialog;
    // The layers dialog, modal, on its parameters; empty until the dialog exists.
    std::function<void(TFormLayersParams& params)> ShowLayersDialog;
    // The fonts dialog over named rows (the caller's) with one selected; on OK true, with the
    // rows in list order (rows it added are new and the caller's) and the selected index.
    std::function<bool(std::vector<std::pair<QString, SFontDlgItem*>>& rows, int& index)> RunFontsDialog;
    // A combo box's selected index, and refilling it (sorted) with named objects.
    std::function<int(QObject* combo)> ComboItemIndex;
    std::function<void(QObject* combo, const std::vector<std::pair<QString, void*>>& items, int index)> RefillCombo;
    // The palette colour picker, modal, starting at index; on OK true with the chosen index.
    std::function<bool(CGCadPalette* palette, int& index)> ChooseColour;
    // The interactive input object for a document (its creator deletes it through
    // DeleteInOutObject, which refuses, false, an object the document did not make).
    std::function<IInOutManager*(CDocument* document)> CreateInOutObject;
    std::function<bool(CDocument* document, IInOutManager* object)> DeleteInOutObject;
    // What the point transfers ask of the main window: its cadastre object for the document (made
    // first when `create` is set and it is missing); true, with the orientation's 308-byte
    // record, when the object is the document's, oriented and holding an orientation. Empty (no
    // main window): no orientation.
    std::function<bool(CDocument* document, bool create, GfxRotoTransStreamableCoeffs& record)> CadastreOrientation;
};

TDocumentHooks& DocumentHooks();

// What a project asks of the main window that has it open.
struct TProjectWindowLink {
    // Makes the CAD window of a token's document ("GEMRA_MAIN_VIEW"); null when none can be made.
    std::function<QObject*(SPrjToken* token)> CreateCadWindow;
    // The frame of a CAD window's main view, and giving it one.
    std::function<bool(QObject* window, SFrameParams& frame)> GetViewFrame;
    std::function<void(QObject* window, const SFrameParams& frame)> SetViewFrame;
    // Makes the window the main window's active child.
    std::function<void(QObject* window)> SetActiveChild;
    std::function<void(const QString& file)> AddRecentFile;
    // Asks for a file name with the save dialog and saves there; false when cancelled or failed.
    std::function<bool(CB3DProject* project)> SaveProjectWithDialog;
    // Imports a field-book file into the project through the field-book document driver.
    std::function<bool(const QString& file)> ImportFieldBook;
    std::function<void()> RefreshWindowCaptions;
    // The main window's CAD windows (its MDI children that are CAD windows), in its order.
    std::function<std::vector<QObject*>()> CadWindows;
    // Calls a CAD window's refresh hook; without it the window is repainted.
    std::function<void(QObject* window)> RefreshCadWindow;
    // Fills the project pane from the registry (a document node per document token, a view node
    // under it per view token), then shows the pane and expands it when asked.
    std::function<void(bool showPane, bool expand)> FillProjectTree;
    // The cadastre object's stream ("WMFDataReport"): whether the main window has the object, its
    // writing, and its making for the document named (when missing) then its reading; the load
    // answers 0, or not 0 when the stream was refused or read only in part.
    std::function<bool()> HasCadastreObject;
    std::function<HRESULT(IStream* stream)> SaveCadastreData;
    std::function<int32_t(CDocument* document, IStream* stream)> LoadCadastreData;
    // A document of the project is about to be freed.
    std::function<void(const CDocument* document)> DocumentClosing;
};
