#pragma once
// The select-by-rules dialog: which kinds of entity, then the rules every entity must pass. It
// edits a working copy of the program-wide rule set, which the document's selection routine
// reads, and writes it back only when "Conferma" finds every value usable.

#include "document/SelectByRules.h"

#include <QDialog>

class CDocument;
class CCadManager;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class TFrameSelColor;

// The rules last confirmed, kept for the rest of the program's run; defaults on first use.
extern SSelectByRules sSelectByRuleParams;
void SetSelectByRuleDefaults(SSelectByRules& rules);

class TDlgSelectEntitiesByRules : public QDialog {
    Q_OBJECT
public:
    TDlgSelectEntitiesByRules(QWidget* owner, CDocument* document);

    const SSelectByRules& WorkingCopy() const { return m_Rules; }
    // Reads the controls, checks them (a message and false on the first failure) and writes the
    // working copy back to the program-wide record.
    bool Confirm();
    void UpdateEnabled();

    QCheckBox* cbEntType_Points = nullptr;
    QCheckBox* cbEntType_Polylines = nullptr;
    QCheckBox* cbEntType_Arcs = nullptr;
    QCheckBox* cbEntType_IsoCurves = nullptr;
    QCheckBox* cbEntType_Texts = nullptr;
    QCheckBox* cbEntType_Texts_Standalone = nullptr;
    QCheckBox* cbEntType_Texts_OfPoints = nullptr;
    QCheckBox* cbEntType_Texts_OfPolylines = nullptr;
    QCheckBox* cbEntType_Texts_OfArcs = nullptr;
    QCheckBox* cbEntType_Texts_OfIsoCurves = nullptr;
    QCheckBox* cbRule_Layer = nullptr;
    QComboBox* cbLayer = nullptr;
    QCheckBox* cbRule_Color = nullptr;
    TFrameSelColor* frameSelColor = nullptr;
    QCheckBox* cbRule_Text = nullptr;
    QComboBox* cbText = nullptr;
    QCheckBox* cbRule_Remark = nullptr;
    QLineEdit* edRemark = nullptr;
    QCheckBox* cbRule_Code_StartsWith = nullptr;
    QLineEdit* edCode_Start = nullptr;
    QCheckBox* cbRule_Code_Contains = nullptr;
    QLineEdit* edCode_Contains = nullptr;
    QCheckBox* cbRule_Code_EndsWith = nullptr;
    QLineEdit* edCode_Ends = nullptr;
    QCheckBox* cbRule_PCode = nullptr;
    QLineEdit* edPCode = nullptr;
    QCheckBox* cbRule_Src3DModelForIsoCurves = nullptr;
    QComboBox* cbSrc3DModelForCDL = nullptr;
    QCheckBox* cbRule_UseAsTINSrcEntity = nullptr;
    QCheckBox* cbYesUseAsTINSrcEntity = nullptr;
    QCheckBox* cbRule_UseAsTINConstraint = nullptr;
    QCheckBox* cbYesUseAsTINConstraint = nullptr;
    QCheckBox* cbRule_HasInvalidZ = nullptr;
    QCheckBox* cbHeightInRange = nullptr;
    QLineEdit* edZMin = nullptr;
    QLineEdit* edZMax = nullptr;
    QCheckBox* cbWholeWords = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    void Fill();
    bool Fail(int messageId);

    CDocument* m_Document;
    CCadManager* m_Manager;
    SSelectByRules m_Rules;
};

// The command: the dialog over the main window and, on OK, the selection; true when confirmed.
bool SelectEntitiesByRules(CDocument* document, QWidget* owner);
