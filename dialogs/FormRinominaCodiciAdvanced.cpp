/*
 * Gives the selected entities new codes by renumbering, prefix and postfix, applied as one undo
 * step. The dialog reads its controls into an options record, validates it, remembers it for the
 * next opening and passes it to RinominaCodici. That function works in passes over a table of the
 * selection: it plans a destination for each entry, resolves clashes, and only then builds the
 * commands. The drawing gets the whole group in one AddCommand at the end, so an error or a stop
 * request before that leaves the codes as they were.
 */
#include "dialogs/FormRinominaCodiciAdvanced.h"

#include "app/core/LangSupport.h"
#include "dialogs/DialogButtons.h"
#include "document/CmdUndoProperty.h"
#include "document/CommandPerformerGroup.h"
#include "document/Document.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityText.h"
#include "platform/cadengine/UpdateLock.h"
#include "platform/core/StdCode.h"
#include "platform/ui/MessageBox.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <unordered_set>

using CodesDB::TBrvStdCode;

namespace {
constexpr int32_t CodeProperty = 2;
constexpr uint32_t GroupFlags = 0x33;
// Marks a table key invented for an entity whose own code is empty or repeated. Later steps
// recognise such entries by this prefix, and step 6 refuses to write a destination that begins
// with it.
const QString TempPrefix = QStringLiteral("$$TEMP$$");

// Codes are the same whatever the case of their letters: sets and tables key them folded.
QString Key(const QString& code)
{
    return code.toCaseFolded();
}

// True for a text whose parent is a point. The type is tested before the cast, which is valid only
// for text entities.
bool IsPointLabel(const CCadEntity* e)
{
    if (e->GetObjectID() != ECadObjType::Text)
        return false;
    const CBaseEntity* parent = static_cast<const CEntityText*>(e)->GetParent();
    return parent && parent->GetObjectID() == ECadObjType::Point;
}

// The code an entry is heading for is its destination, or its key while the destination is empty.
// The entity pointer is borrowed from the CAD manager.
struct SEntry {
    QString key;
    CCadEntity* entity = nullptr;
    QString destination; // empty: not set
};

// The codes held outside the selection: an unselected candidate holds its code, except a text
// whose parent is selected (the label of an entity that gets a new code).
std::unordered_set<QString> CodesHeldOutside(CCadManager* m, bool pointsOnly)
{
    std::unordered_set<QString> held;
    for (CCadEntity* e = m->FirstEntityObj(); e; e = e->NextInOrder()) {
        // When the selection holds only points, only other points can block a code, so a point may
        // then take a code that a line already has.
        if (e->ISSelected() || (pointsOnly && e->GetObjectID() != ECadObjType::Point))
            continue;
        if (e->GetObjectID() == ECadObjType::Text) {
            const CBaseEntity* parent = static_cast<const CEntityText*>(e)->GetParent();
            if (parent && parent->ISSelected())
                continue;
        }
        const QString code = e->GetCode();
        if (!code.isEmpty())
            held.insert(Key(code));
    }
    return held;
}
} // namespace

// One record for the whole run of the program, returned by reference: the dialog starts from it
// and writes the accepted choices back into it.
SRinominaCodiciOptions& RinominaCodiciOptions()
{
    static SRinominaCodiciOptions options;
    return options;
}

// Returns 0 when the options can be used, otherwise the string id of the message for the first
// problem found. Text made up of spaces counts as missing, and a text whose option is off is not
// checked.
int ValidateRinominaCodici(const SRinominaCodiciOptions& o)
{
    if (!o.addPrefix && !o.addPostfix && !o.renumber)
        return 103514;
    if (o.addPrefix && o.prefix.trimmed().isEmpty())
        return 103515;
    if (o.addPostfix && o.postfix.trimmed().isEmpty())
        return 103516;
    if (o.renumber && o.firstCode.trimmed().isEmpty())
        return 103517;
    return 0;
}

// The document's progress over the renaming's passes; silent for small selections.
class CRenameProgress {
public:
    // Below the threshold the document pointer stays null, which turns the progress calls off. The
    // total is steps, not entities: 200 selected over 5 passes make 1000 steps, so step 500 shows
    // 50 percent.
    CRenameProgress(CDocument* document, int selected, int passes)
        : m_Doc(selected >= kRinominaProgressFrom ? document : nullptr), m_Total(double(selected) * passes)
    {
        if (!m_Doc)
            return;
        m_Doc->ProgressBegin();
        m_Doc->SetProgressCaption(reinterpret_cast<const char16_t*>(LoadLangString(3054).utf16()));
        m_Doc->SetProgressPercent(0, nullptr);
    }
    // Closes the progress on every way out of RinominaCodici, early returns included, to match the
    // ProgressBegin of the constructor.
    ~CRenameProgress()
    {
        if (m_Doc)
            m_Doc->ProgressEnd();
    }
    // A copy would call ProgressEnd a second time for the same ProgressBegin.
    CRenameProgress(const CRenameProgress&) = delete;
    CRenameProgress& operator=(const CRenameProgress&) = delete;
    // One entity of a pass done; false once the user asked to stop.
    bool Step()
    {
        // Without a document this is always true; after a stop it stays false and counts no
        // further.
        if (!m_Doc || m_Stopped)
            return !m_Stopped;
        const int percent = int(std::min(99.0, ++m_Done * 100.0 / m_Total));
        // The document is called only when the whole percentage changes, and that call also brings
        // back the stop request. With 1000 steps a stop is therefore noticed about every tenth
        // step.
        if (percent != m_Percent) {
            m_Percent = percent;
            int32_t stop = 0;
            m_Doc->SetProgressPercent(percent, &stop);
            m_Stopped = stop != 0;
        }
        return !m_Stopped;
    }

private:
    CDocument* m_Doc;
    double m_Total, m_Done = 0;
    int m_Percent = 0;
    bool m_Stopped = false;
};

// False means nothing was changed, with errorId naming the reason for a stop or an exhausted
// search. True with an empty renamed list means there was nothing to do.
bool RinominaCodici(CDocument* document, const SRinominaCodiciOptions& options, SCodeRenaming& result)
{
    result = {};
    CCadManager* m = document ? document->GetCadManager() : nullptr;
    if (!m)
        return false;
    const QString prefix = options.prefix.trimmed();
    const QString postfix = options.postfix.trimmed();

    // The table, renumbering, prefix and postfix, conflicts and the commands each walk the selection.
    const int passes = 3 + (options.renumber ? 1 : 0) + (options.addPrefix || options.addPostfix ? 1 : 0);
    CRenameProgress progress(document, m->GetSelEntityCount(), passes);
    auto stopped = [&] {
        if (progress.Step())
            return false;
        // Drops the pairs step 6 may already have recorded, so a stopped run does not report
        // renamings that never took place.
        result = {};
        result.errorId = 103520;
        return true;
    };

    // 1. The table: every selected entity but point labels, keyed by its code; an empty or
    // repeated code gets a temporary key.
    std::vector<SEntry> table;
    std::unordered_map<QString, size_t> byKey;
    TBrvStdCode temp(QStringLiteral("$$TEMP$$0000000001"));
    bool pointsOnly = true;
    for (CCadEntity* e = m->FirstSelectEntityObj(); e; e = m->NextSelectEntityObj(e)) {
        if (stopped())
            return false;
        if (IsPointLabel(e))
            continue;
        QString key = e->GetCode();
        // The first entity with a code keeps it as key. For A1, a1 and an empty code the keys are
        // A1 and two successive temporary ones, because the comparison ignores case.
        if (key.isEmpty() || byKey.count(Key(key))) {
            key = temp.AsString();
            temp.MakeNext();
        }
        byKey.emplace(Key(key), table.size());
        table.push_back({key, e, {}});
        // One entity other than a point clears this for good. Point labels were skipped above, so
        // selecting a point with its label still counts as points only.
        pointsOnly = pointsOnly && e->GetObjectID() == ECadObjType::Point;
    }
    if (table.empty())
        return true;

    // 2. What the entities outside the selection hold, collected once.
    const std::unordered_set<QString> held = CodesHeldOutside(m, pointsOnly);
    // No code search may run longer than the drawing has codes to skip.
    const size_t maxSteps = size_t(m->GetEntityCount()) + table.size() + 1;
    // Shared by the searches of steps 3 and 5. With 100 entities and 10 table rows the limit is
    // 111, and the 112th skip ends the run with an error.
    size_t steps = 0;

    // 3. Renumbering, skipping codes given already or held outside.
    if (options.renumber) {
        std::unordered_set<QString> given;
        TBrvStdCode current(options.firstCode.trimmed());
        // Codes are handed out in selection order. Starting at 10 with 11 held outside, three
        // entities get 10, 12 and 13.
        for (SEntry& entry : table) {
            if (stopped())
                return false;
            while (given.count(Key(current.AsString())) || held.count(Key(current.AsString()))) {
                current.MakeNext();
                if (++steps > maxSteps) {
                    result.errorId = 103518;
                    return false;
                }
            }
            // Old codes within the selection do not block a new one, since their holders are being
            // renumbered too.
            entry.destination = current.AsString();
            given.insert(Key(entry.destination));
            current.MakeNext();
        }
    }

    // 4. Prefix and postfix; an entity without a usable code keeps it.
    if (options.addPrefix || options.addPostfix) {
        for (SEntry& entry : table) {
            if (stopped())
                return false;
            QString code = entry.destination.isEmpty() ? entry.key : entry.destination;
            // Applies to entries left without a destination, whose invented key must not become
            // part of a real code. After renumbering, entities that had no code do take the prefix
            // and postfix.
            if (TBrvStdCode(code).StartsWithIC(TempPrefix))
                continue;
            // Works on the renumbered code if there is one, else on the entity's own: 7 with
            // prefix "A-" and postfix "/b" becomes A-7/b.
            if (options.addPrefix)
                code = prefix + code;
            if (options.addPostfix)
                code += postfix;
            entry.destination = code;
        }
    }

    // 5. Conflicts: a new code met outside the selection, or among the codes the selection ends
    // with, takes its next duplicate form. Entities that keep their codes are counted first.
    std::unordered_set<QString> taken;
    // The same test that made step 4 pass an entry by, so it picks out the entities that will not
    // be renamed.
    auto keeps = [](const SEntry& entry) {
        const QString code = entry.destination.isEmpty() ? entry.key : entry.destination;
        return TBrvStdCode(code).StartsWithIC(TempPrefix);
    };
    // A separate pass ahead of the next one: otherwise an entry early in the table could take a
    // code that a later entity is going to keep.
    for (const SEntry& entry : table)
        if (keeps(entry) && !entry.entity->GetCode().isEmpty())
            taken.insert(Key(entry.entity->GetCode()));
    for (SEntry& entry : table) {
        if (stopped())
            return false;
        if (keeps(entry))
            continue;
        TBrvStdCode code(entry.destination.isEmpty() ? entry.key : entry.destination);
        bool changed = false;
        // Needed even after renumbering, because that search ran before the prefix and postfix: 7
        // may be free while A-7 is held outside.
        while (held.count(Key(code.AsString())) || taken.count(Key(code.AsString()))) {
            code.MakeDuplicate();
            changed = true;
            if (++steps > maxSteps) {
                result.errorId = 103518;
                return false;
            }
        }
        if (changed)
            entry.destination = code.AsString();
        // Records the final form, so two entries heading for the same code do not both get it.
        taken.insert(Key(code.AsString()));
    }

    // 6. One undo step; each entity passes through a unique temporary code, so codes can be
    // exchanged within the selection without two entities ever sharing one.
    auto group = std::make_unique<TCommandPerformerGroup>(GroupFlags, LoadLangString(3054));
    // The comparison with the present code is exact, so a change of case alone, p1 to P1, still
    // counts as a renaming.
    auto renames = [](const SEntry& entry) {
        return !entry.destination.isEmpty() && !TBrvStdCode(entry.destination).StartsWithIC(TempPrefix) &&
               entry.destination != entry.entity->GetCode();
    };
    int counter = 0;
    // All the moves to temporary codes come before the first final one. To swap 1 and 2, the
    // commands are 1 to $$$TMPCODE_1, 2 to $$$TMPCODE_2, then the first to 2 and the second to 1.
    // With the final codes alone, both entities would hold 2 for a moment.
    for (const SEntry& entry : table)
        if (renames(entry))
            group->Add(MakeUndoPropertyString(m, CodeProperty, entry.entity,
                                              QString::asprintf("$$$TMPCODE_%d", ++counter)));
    for (const SEntry& entry : table) {
        if (stopped())
            return false;
        if (renames(entry)) {
            // The old code is read from the entity itself, which relies on the group not having
            // run yet.
            result.renamed.emplace_back(entry.entity->GetCode(), entry.destination);
            group->Add(MakeUndoPropertyString(m, CodeProperty, entry.entity, entry.destination));
        }
    }
    // An empty group is discarded here, so a run that changes no code adds no undo step.
    if (group->GetCount() == 0)
        return true;
    TUpdateLock lock(m);
    // The document takes over the group. Until this point the unique_ptr owns it, so a stop in the
    // loop above simply deletes it.
    document->AddCommand(group.release());
    return true;
}

// Works on a copy of the remembered options. If none is on, renumbering is switched on, so the
// dialog does not open with nothing to do.
TFormRinominaCodiciAdvanced::TFormRinominaCodiciAdvanced(QWidget* owner, CDocument* document)
    : QDialog(owner), m_Document(document), m_Options(RinominaCodiciOptions())
{
    if (!m_Options.addPrefix && !m_Options.addPostfix && !m_Options.renumber)
        m_Options.renumber = true;
    setObjectName(QStringLiteral("FormRinominaCodiciAdvanced"));
    setWindowTitle(LoadLangString(103500));
    auto edit = [this](const char* name, int maxLength, const QString& text) {
        auto* e = new QLineEdit(text, this);
        e->setObjectName(QString::fromLatin1(name));
        e->setMaxLength(maxLength);
        return e;
    };
    auto check = [this](const char* name, const QString& text, bool on) {
        auto* c = new QCheckBox(text, this);
        c->setObjectName(QString::fromLatin1(name));
        c->setChecked(on);
        // Connected after setChecked on purpose: a box starting ticked would otherwise call
        // UpdateEnabled while later boxes and labels are still null. The constructor makes that
        // call itself at its end.
        connect(c, &QCheckBox::toggled, this, &TFormRinominaCodiciAdvanced::UpdateEnabled);
        return c;
    };
    auto label = [this](int id, QWidget* buddy) {
        auto* l = new QLabel(LoadLangString(id), this);
        l->setBuddy(buddy);
        return l;
    };
    edPrefix = edit("edPrefix", 10, m_Options.prefix);
    edPostfix = edit("edPostfix", 10, m_Options.postfix);
    edFirstCode = edit("edFirstCode", 16, m_Options.firstCode);
    cbAddPrefix = check("cbAddPrefix", LoadLangString(103504), m_Options.addPrefix);
    cbAddPostfix = check("cbAddPostfix", LoadLangString(103506), m_Options.addPostfix);
    cbRenumber = check("cbRenumber", LoadLangString(103509) + QStringLiteral(" (*)"), m_Options.renumber);
    lblPrefix = label(103505, edPrefix);
    lblPostfix = label(103507, edPostfix);
    lblFirstCode = label(103510, edFirstCode);

    auto* fixes = new QGroupBox(QLatin1Char(' ') + LoadLangString(103503) + QLatin1Char(' '), this);
    auto* fixesGrid = new QGridLayout(fixes);
    fixesGrid->addWidget(cbAddPrefix, 0, 0, 1, 2);
    fixesGrid->addWidget(lblPrefix, 1, 0);
    fixesGrid->addWidget(edPrefix, 1, 1);
    fixesGrid->addWidget(cbAddPostfix, 2, 0, 1, 2);
    fixesGrid->addWidget(lblPostfix, 3, 0);
    fixesGrid->addWidget(edPostfix, 3, 1);
    auto* numbering = new QGroupBox(QLatin1Char(' ') + LoadLangString(103508) + QLatin1Char(' '), this);
    auto* numberingGrid = new QGridLayout(numbering);
    numberingGrid->addWidget(cbRenumber, 0, 0, 1, 2);
    numberingGrid->addWidget(lblFirstCode, 1, 0);
    numberingGrid->addWidget(edFirstCode, 1, 1);
    auto* note = new QLabel(QStringLiteral("(*) ") + LoadLangString(103511), this);
    note->setWordWrap(true);
    numberingGrid->addWidget(note, 2, 0, 1, 2);
    auto* duplicates = new QLabel(LoadLangString(103512) + QLatin1Char(' ') + LoadLangString(103513), this);
    duplicates->setWordWrap(true);
    numberingGrid->addWidget(duplicates, 3, 0, 1, 2);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fixes);
    layout->addWidget(numbering);
    layout->addLayout(MakeOkCancelRow(this, 103501, 103502, btnOk, btnCancel, false));
    connect(btnOk, &QPushButton::clicked, this, &TFormRinominaCodiciAdvanced::btnOkClick);
    UpdateEnabled();
}

// A field whose box is off is greyed but keeps its text, which ReadControls still reads, so it is
// remembered for the next opening.
void TFormRinominaCodiciAdvanced::UpdateEnabled()
{
    for (auto [box, edit, caption] : {std::tuple{cbAddPrefix, edPrefix, lblPrefix},
                                      std::tuple{cbAddPostfix, edPostfix, lblPostfix},
                                      std::tuple{cbRenumber, edFirstCode, lblFirstCode}}) {
        edit->setEnabled(box->isChecked());
        caption->setEnabled(box->isChecked());
    }
}

SRinominaCodiciOptions TFormRinominaCodiciAdvanced::ReadControls() const
{
    SRinominaCodiciOptions o;
    o.addPrefix = cbAddPrefix->isChecked();
    o.prefix = edPrefix->text().trimmed();
    o.addPostfix = cbAddPostfix->isChecked();
    o.postfix = edPostfix->text().trimmed();
    o.renumber = cbRenumber->isChecked();
    o.firstCode = edFirstCode->text().trimmed();
    return o;
}

void TFormRinominaCodiciAdvanced::btnOkClick()
{
    const SRinominaCodiciOptions o = ReadControls();
    if (const int error = ValidateRinominaCodici(o)) {
        brvMsgBox(nullptr, LoadLangString(error), windowTitle(), MB_OK | MB_ICONERROR);
        return;
    }
    // Stored before the renaming runs, so the choices survive a run that fails or is stopped.
    RinominaCodiciOptions() = o;
    SCodeRenaming result;
    // A stop by the user arrives here too, with its own message. The dialog stays open for another
    // try.
    if (!RinominaCodici(m_Document, o, result)) {
        brvMsgBox(this, LoadLangString(result.errorId), windowTitle(), MB_OK | MB_ICONERROR);
        return;
    }
    if (!result.renamed.empty()) {
        // Limits the length of the message: 25 renamings show 20 lines and "...", while the count
        // given is still 25.
        constexpr size_t Listed = 20;
        QStringList lines;
        for (size_t i = 0; i < result.renamed.size() && i < Listed; ++i)
            lines << QStringLiteral("\"%1\" -> \"%2\"").arg(result.renamed[i].first, result.renamed[i].second);
        if (result.renamed.size() > Listed)
            lines << QStringLiteral("...");
        brvMsgBox(this, FormatLangString(103519, QString::number(result.renamed.size()), lines.join(u'\n')),
                  windowTitle(), MB_OK | MB_ICONINFORMATION);
    }
    accept();
}
