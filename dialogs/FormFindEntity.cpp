/*
 * Runs a text search over the entities of one drawing and lets the user step through the hits,
 * select them or bring them into view. The scope list decides which entities are walked and the
 * field list which of their texts are compared; both carry numeric codes as item data, which the
 * search reads back. The search itself keeps no state: the last hit is remembered only as an
 * entity id, and the Next, select and show commands look the entity up from it. SetCadManager has
 * to run before a search can find anything, since it supplies the manager and fills both lists.
 */
#include "dialogs/FormFindEntity.h"

#include "app/core/LangSupport.h"
#include "document/Document.h"
#include "platform/cadengine/CadEntity.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityText.h"
#include "platform/cadengine/GCadView.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Item data slot used by both lists: a scope code in lbScope, a bit mask of fields in lbField.
constexpr int ScopeRole = Qt::UserRole + 1;
constexpr int ScopeSelected = 2;
constexpr int ScopeAll = 1;
const char kMainView[] = "GEMRA_MAIN_VIEW";

// The fallback is decoded as UTF-8 because some captions hold accented letters, as in "Entità".
QString Lang(int id, const char* fallback)
{
    const QString t = LoadLangString(id);
    return t.isEmpty() ? QString::fromUtf8(fallback) : t;
}

// The walk class of a scope that walks one kind (0 for the others).
EWalkClass ClassOfScope(int scope)
{
    // These codes must agree with the kinds table in SetCadManager, which stores them in the scope
    // items. Codes 1 and 2 don't get here, as First and Next handle them beforehand.
    switch (scope) {
    case 3:
        return EWalkClass::Point;
    case 6:
        return EWalkClass::Text;
    case 4:
        return EWalkClass::PLine;
    case 5:
        return EWalkClass::Arc;
    case 7:
        return EWalkClass::Image;
    case 8:
        return EWalkClass::Group;
    case 9:
        return EWalkClass::Reference;
    default:
        return EWalkClass(0);
    }
}
} // namespace

// Builds the widgets and their connections but leaves both lists empty. The widgets are children
// of the dialog, which deletes them.
TFormFindEntity::TFormFindEntity(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FormFindEntity"));
    setWindowTitle(Lang(50000, "Trova"));
    TextToFind = new QLineEdit(this);
    TextToFind->setObjectName(QStringLiteral("TextToFind"));
    lbScope = new QListWidget(this);
    lbScope->setObjectName(QStringLiteral("lbScope"));
    lbField = new QListWidget(this);
    lbField->setObjectName(QStringLiteral("lbField"));
    cbCaseInsensitive = new QCheckBox(Lang(50006, "Ignora maiuscole/minuscole"), this);
    cbCaseInsensitive->setObjectName(QStringLiteral("cbCaseInsensitive"));
    cbWAnd = new QCheckBox(Lang(50007, "Contenente tutte le parole"), this);
    cbWAnd->setObjectName(QStringLiteral("cbWAnd"));
    cbWWOnly = new QCheckBox(Lang(50008, "Solo parole intere"), this);
    cbWWOnly->setObjectName(QStringLiteral("cbWWOnly"));
    ResultTextEdit = new QLineEdit(this);
    ResultTextEdit->setObjectName(QStringLiteral("ResultText"));
    ResultTextEdit->setReadOnly(true);
    auto button = [this](QPushButton*& b, const char* name, int id, const char* text) {
        b = new QPushButton(Lang(id, text), this);
        b->setObjectName(QString::fromLatin1(name));
    };
    button(btnFind, "btnFind", 50001, "&Trova");
    button(btnNext, "btnNext", 50002, "&Successivo");
    button(btnSel, "btnSel", 50003, "Se&leziona");
    button(btnShow, "btnShow", 50004, "&Mostra");
    button(Button1, "Button1", 50005, "&Esci");
    btnShow->hide();

    auto* options = new QGroupBox(Lang(50009, "Opzioni"), this);
    auto* ol = new QVBoxLayout(options);
    ol->addWidget(cbCaseInsensitive);
    ol->addWidget(cbWWOnly);
    ol->addWidget(cbWAnd);
    auto* result = new QGroupBox(Lang(50010, "Risultato"), this);
    auto* resl = new QVBoxLayout(result);
    resl->addWidget(ResultTextEdit);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(Lang(50011, "Testo da trovare"), this), 0, 0, 1, 2);
    grid->addWidget(TextToFind, 1, 0, 1, 2);
    grid->addWidget(new QLabel(Lang(50012, "Entità da ricercare"), this), 2, 0);
    grid->addWidget(new QLabel(Lang(50013, "Testo dove effettuare la ricerca"), this), 2, 1);
    grid->addWidget(lbScope, 3, 0);
    grid->addWidget(lbField, 3, 1);
    grid->addWidget(options, 4, 0, 1, 2);
    grid->addWidget(result, 5, 0, 1, 2);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {btnFind, btnNext, btnSel, btnShow, Button1})
        buttons->addWidget(b);
    buttons->addStretch(1);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(grid, 1);
    layout->addLayout(buttons);

    connect(btnFind, &QPushButton::clicked, this, &TFormFindEntity::FindFirst);
    connect(btnNext, &QPushButton::clicked, this, &TFormFindEntity::FindNext);
    connect(btnSel, &QPushButton::clicked, this, &TFormFindEntity::SelectFound);
    connect(btnShow, &QPushButton::clicked, this, &TFormFindEntity::ShowFound);
    connect(Button1, &QPushButton::clicked, this, &QDialog::reject);
    connect(TextToFind, &QLineEdit::textChanged, this, [this] {
        UpdateDefault(true);
        UpdateButtons();
    });
    // The remembered hit may not belong to the newly chosen walk, so stepping on from it would
    // make no sense; Next stays disabled until a new Find. Editing the text keeps the hit, so Next
    // then goes on from there with the new words.
    connect(lbScope, &QListWidget::currentRowChanged, this, [this] {
        m_FoundEuid = 0;
        UpdateButtons();
    });
    TextToFind->installEventFilter(this);
    UpdateButtons();
}

// Binds the dialog to a drawing and rebuilds both lists from what it holds at this moment. With
// null the lists stay empty, and Find then fails for want of a current item.
void TFormFindEntity::SetCadManager(CCadManager* m)
{
    m_Manager = m;
    m_FoundEuid = 0;
    lbScope->clear();
    lbField->clear();
    if (!m)
        return;
    auto scope = [this](int message, int code) {
        auto* it = new QListWidgetItem(LoadLangString(message), lbScope);
        it->setData(ScopeRole, code);
    };
    // Offered only when something is selected now. Being added first, it also becomes the
    // preselected scope; otherwise that is the whole drawing.
    if (m->GetSelEntityCount() > 0)
        scope(6001, ScopeSelected);
    scope(6000, ScopeAll);
    const struct {
        ECadObjType type;
        int message, code;
    } kinds[] = {{ECadObjType::Point, 6002, 3},    {ECadObjType::Text, 6003, 6},  {ECadObjType::PLine, 6004, 4},
                 {ECadObjType::Arc, 6005, 5},      {ECadObjType::Image, 6006, 7}, {ECadObjType::Group, 6007, 8},
                 {ECadObjType::Reference, 6008, 9}};
    // A kind without entities gets no row, so each kind row had something to walk when the list
    // was built.
    for (const auto& k : kinds)
        if (m->GetEntityCountByType(k.type) > 0)
            scope(k.message, k.code);
    auto field = [this](int message, int bits) {
        auto* it = new QListWidgetItem(LoadLangString(message), lbField);
        it->setData(ScopeRole, bits);
    };
    // The masks are 1 for the code, 2 for the name and 4 for the text of a text entity; 255 has
    // all three bits set.
    field(6010, 1);
    field(6011, 2);
    if (m->GetEntityCountByType(ECadObjType::Text) > 0)
        field(6012, 4);
    field(6013, 255);
    lbScope->setCurrentRow(0);
    lbField->setCurrentRow(0);
    // Showing a hit means scrolling the main view, so the button appears only if the manager has
    // that view and it is a CGCadView.
    btnShow->setVisible(dynamic_cast<CGCadView*>(m->GetViewByName(QString::fromLatin1(kMainView))) != nullptr);
    btnShow->setEnabled(true);
    m_FoundEuid = 0;
    UpdateButtons();
}

// Resolves the remembered id on each call instead of keeping a pointer, so an entity deleted since
// the search gives null rather than a dangling pointer. Id 0 means no hit.
CCadEntity* TFormFindEntity::Found() const
{
    if (!m_Manager || m_FoundEuid == 0)
        return nullptr;
    return dynamic_cast<CCadEntity*>(m_Manager->FindEntityByEUID(m_FoundEuid));
}

QString TFormFindEntity::ResultText() const
{
    return ResultTextEdit->text();
}

// Splits at spaces, except inside double quotes: porta "muro nord" 12 gives three words, porta,
// muro nord and 12. The quotes themselves are dropped, empty words are never added, and a quote
// left open takes the rest of the text as one word.
QStringList TFormFindEntity::SplitWords(const QString& text)
{
    QStringList words;
    QString word;
    bool quoted = false;
    for (QChar c : text) {
        if (c == u'"') {
            // A quote ends the word before it and starts or ends a phrase.
            if (!word.isEmpty())
                words << word;
            word.clear();
            quoted = !quoted;
        } else if (c == u' ' && !quoted) {
            if (!word.isEmpty())
                words << word;
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.isEmpty())
        words << word;
    return words;
}

// Tests one text against the words, all of them or at least one. With an empty word list, as from
// a search text of spaces only, allWords gives true and the other mode false.
bool TFormFindEntity::Matches(const QString& text, const QStringList& words, bool caseInsensitive, bool wholeWords,
                              bool allWords)
{
    // Both sides are put in upper case, here and in the lambda, so the plain indexOf below can
    // ignore case.
    const QString t = caseInsensitive ? text.toUpper() : text;
    auto counts = [&](const QString& w0) {
        const QString w = caseInsensitive ? w0.toUpper() : w0;
        const qsizetype at = t.indexOf(w);
        if (at < 0)
            return false;
        if (!wholeWords)
            return true;
        // Only the first occurrence is looked at.
        const qsizetype end = at + w.size();
        // Only a space or an end of the text bounds a word. For "MURO 12" and the word "12", at is
        // 5, the character before is a space and end is 7, the text's size, so it counts; in "MURO
        // 12," the comma after it makes it fail.
        return (at == 0 || t[at - 1] == u' ') && (end == t.size() || t[end] == u' ');
    };
    if (allWords) {
        for (const QString& w : words)
            if (!counts(w))
                return false;
        return true;
    }
    for (const QString& w : words)
        if (counts(w))
            return true;
    return false;
}

// First and Next must choose the same walk for a given scope, because Find starts with one and
// continues with the other.
CCadEntity* TFormFindEntity::First(int scope) const
{
    if (scope == ScopeSelected)
        return m_Manager->FirstSelectEntityObj();
    if (scope == ScopeAll)
        return m_Manager->FirstEntityObj();
    return m_Manager->FirstEntityObjByType(ClassOfScope(scope));
}

CCadEntity* TFormFindEntity::Next(int scope, const CCadEntity* e) const
{
    if (scope == ScopeSelected)
        return m_Manager->NextSelectEntityObj(e);
    if (scope == ScopeAll)
        return m_Manager->NextEntityObj(e);
    return m_Manager->NextEntityObjByType(e, ClassOfScope(scope));
}

// Walks the scope from its start, or from the entity after from, up to the first match; it doesn't
// wrap round. On success text receives the whole field that matched, not just the word.
bool TFormFindEntity::Find(CCadEntity* from, CCadEntity*& found, QString& text) const
{
    found = nullptr;
    const QListWidgetItem* scopeItem = lbScope->currentItem();
    const QListWidgetItem* fieldItem = lbField->currentItem();
    if (!m_Manager || !scopeItem || !fieldItem || TextToFind->text().isEmpty())
        return false;
    const int scope = scopeItem->data(ScopeRole).toInt();
    const int bits = fieldItem->data(ScopeRole).toInt();
    const QStringList words = SplitWords(TextToFind->text());
    const bool ci = cbCaseInsensitive->isChecked(), ww = cbWWOnly->isChecked(), all = cbWAnd->isChecked();
    for (CCadEntity* e = from ? Next(scope, from) : First(scope); e; e = Next(scope, e)) {
        // Three slots are enough: each of the three bits tested adds at most one candidate.
        QString candidates[3];
        int n = 0;
        if (bits & 1)
            candidates[n++] = e->GetCode();
        if (bits & 2)
            candidates[n++] = e->GetName();
        if (bits & 4)
            if (auto* t = dynamic_cast<const CEntityText*>(e))
                candidates[n++] = t->GetUnparsedText();
        // Each field is tested alone, so with all words required they must occur in the same
        // field: code "A1" and name "Muro" don't satisfy "A1 muro".
        for (int i = 0; i < n; ++i)
            if (Matches(candidates[i], words, ci, ww, all)) {
                found = e;
                text = candidates[i];
                return true;
            }
    }
    return false;
}

// Starts again from the beginning of the scope, whatever was found before. A failure forgets the
// last hit, which disables the buttons that need one.
void TFormFindEntity::FindFirst()
{
    CCadEntity* e = nullptr;
    QString text;
    if (Find(nullptr, e, text)) {
        m_FoundEuid = e->GetEUID();
        ResultTextEdit->setText(text);
    } else {
        m_FoundEuid = 0;
        ResultTextEdit->setText(LoadLangString(6020));
    }
    UpdateButtons();
}

void TFormFindEntity::FindNext()
{
    CCadEntity* from = Found();
    CCadEntity* e = nullptr;
    QString text;
    // The entity found last went away meanwhile: nothing follows it.
    if (from && Find(from, e, text)) {
        m_FoundEuid = e->GetEUID();
        ResultTextEdit->setText(text);
    } else {
        // After the last match the hit is forgotten and Next goes disabled, while the result field
        // still shows the text of the previous hit.
        m_FoundEuid = 0;
    }
    UpdateButtons();
}

void TFormFindEntity::SelectFound()
{
    // Acts on the found entity alone and doesn't clear the selection here, so hits can be selected
    // one after another.
    if (CCadEntity* e = Found())
        e->SetSelected(true, true);
    if (m_Manager)
        m_Manager->DoRemakeDispListSel();
    UpdateButtons();
}

void TFormFindEntity::ShowFound()
{
    CCadEntity* e = Found();
    if (!e || !m_Manager)
        return;
    double x = 0, y = 0, z = 0;
    e->GetReferencePoint(x, y, z);
    if (auto* view = dynamic_cast<CGCadView*>(m_Manager->GetViewByName(QString::fromLatin1(kMainView))))
        view->ScrollPointToCenter(x, y);
    UpdateButtons();
}

// Finding needs a text; the other three commands need a hit that still exists in the drawing. Call
// it after each change to the text or to m_FoundEuid.
void TFormFindEntity::UpdateButtons()
{
    const bool text = !TextToFind->text().isEmpty();
    btnFind->setEnabled(text);
    if (!text)
        Button1->setDefault(true);
    const bool found = Found() != nullptr;
    btnNext->setEnabled(found);
    btnSel->setEnabled(found);
    btnShow->setEnabled(found);
}

// Decides what Enter does: it searches while the cursor is in a non-empty text field, and
// otherwise the default is the button that closes the dialog.
void TFormFindEntity::UpdateDefault(bool inText)
{
    const bool find = inText && !TextToFind->text().isEmpty();
    btnFind->setDefault(find);
    Button1->setDefault(!find);
}

bool TFormFindEntity::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == TextToFind && (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut))
        UpdateDefault(e->type() == QEvent::FocusIn);
    // The event is passed on, so the line edit still handles its own focus change.
    return QDialog::eventFilter(watched, e);
}

void TFormFindEntity::showEvent(QShowEvent* e)
{
    // Set on each showing, so a choice made earlier to respect case doesn't survive hiding the
    // dialog.
    cbCaseInsensitive->setChecked(true);
    QDialog::showEvent(e);
    UpdateButtons();
}

void ShowFindDialog(CDocument* document, QWidget* owner)
{
    CCadManager* m = document ? document->GetCadManager() : nullptr;
    if (!m)
        return;
    TFormFindEntity dlg(owner);
    // The lists must be filled before exec, which blocks until the dialog is closed; the dialog
    // and its last hit end with this call.
    dlg.SetCadManager(m);
    dlg.exec();
}
