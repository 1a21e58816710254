#pragma once
// The combo of the active document's 3D models (TINs and point clouds): item 0 is the empty
// choice, each other item carries its model; choosing one makes it the list's active model.

#include <QObject>

class QComboBox;
class TBaseMainForm;

class TModelList : public QObject {
    Q_OBJECT
public:
    TModelList(TBaseMainForm* mainForm, QComboBox* combo);
    static TModelList* Of(QObject* mainForm);

    void RefreshModelList();
    void TBXTrgSelectedChange();

private:
    TBaseMainForm* m_MainForm;
    QComboBox* m_combo;
    bool m_filling = false;
};
