/*
 * Lets the user pick one language from a scrolling column of large buttons and keeps the choice as
 * a position and a value, both -1 while nothing is chosen. Languages are added before the dialog
 * is shown, because showing it selects the first one. Clicks and the arrow buttons both end in
 * SelectButton, which stores the choice, moves the mark icon and refreshes the arrows and OK.
 * Cancel leaves the stored value alone, so only the dialog result tells whether the choice was
 * confirmed.
 */
#include "app/FormSelectLang.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

TFormSelectLang::TFormSelectLang(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormSelectLang"));
    setWindowTitle(QStringLiteral("Lingua/Language/Sprachen/Langues...."));
    resize(360, 420);

    QStyle* st = style();
    m_images[0] = st->standardIcon(QStyle::SP_DialogOkButton);
    m_images[1] = st->standardIcon(QStyle::SP_DialogCancelButton);
    m_images[2] = st->standardIcon(QStyle::SP_ArrowUp);
    m_images[3] = st->standardIcon(QStyle::SP_ArrowDown);
    m_images[4] = st->standardIcon(QStyle::SP_DialogApplyButton);

    auto* label = new QLabel(QStringLiteral("Elenco lingue/Language list/Liste der Sprachen/Liste des langues:"), this);
    label->setObjectName(QStringLiteral("lblElencoLingue"));

    m_sbButtons = new QScrollArea(this);
    m_sbButtons->setObjectName(QStringLiteral("sbButtons"));
    m_sbButtons->setWidgetResizable(true);
    m_sbButtons->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_sbButtons->verticalScrollBar()->setSingleStep(32);
    m_sbButtons->verticalScrollBar()->setTracking(true);
    m_buttonsHost = new QWidget(m_sbButtons);
    m_buttonsLayout = new QVBoxLayout(m_buttonsHost);
    m_buttonsLayout->setContentsMargins(8, 4, 8, 4);
    m_buttonsLayout->setSpacing(8);
    // The stretch keeps a short list packed at the top. It also makes the layout count at least 1,
    // so AddLanguage has a valid insert index for the first button.
    m_buttonsLayout->addStretch(1);
    m_sbButtons->setWidget(m_buttonsHost);
    m_group = new QButtonGroup(this);
    m_group->setExclusive(true);

    m_btnUp = new QPushButton(m_images[2], QString(), this);
    m_btnUp->setObjectName(QStringLiteral("btnUp"));
    m_btnDown = new QPushButton(m_images[3], QString(), this);
    m_btnDown->setObjectName(QStringLiteral("btnDown"));
    m_btnOk = new QPushButton(m_images[0], QStringLiteral("OK"), this);
    m_btnOk->setObjectName(QStringLiteral("btnOk"));
    m_btnOk->setDefault(true);
    m_btnCancel = new QPushButton(m_images[1], QStringLiteral("Cancel"), this);
    m_btnCancel->setObjectName(QStringLiteral("btnCancel"));
    for (QPushButton* b : {m_btnUp, m_btnDown, m_btnOk, m_btnCancel})
        b->setIconSize(QSize(32, 32));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_btnUp);
    buttons->addWidget(m_btnDown);
    buttons->addStretch(1);
    buttons->addWidget(m_btnOk);
    buttons->addWidget(m_btnCancel);
    auto* main = new QVBoxLayout(this);
    main->addWidget(label);
    main->addWidget(m_sbButtons, 1);
    main->addLayout(buttons);

    connect(m_btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_btnUp, &QPushButton::clicked, this, [this] { MoveSelection(-1); });
    connect(m_btnDown, &QPushButton::clicked, this, [this] { MoveSelection(1); });
    // The scroll range settles only when the layout runs, so the arrows are worked out again
    // whenever it changes.
    connect(m_sbButtons->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { UpdateButtons(); });
    UpdateButtons();
}

void TFormSelectLang::AddLanguage(int value, const QString& caption)
{
    auto* b = new QPushButton(caption, m_buttonsHost);
    b->setObjectName(QStringLiteral("btnLanguage%1").arg(m_buttons.size()));
    b->setProperty("langValue", value);
    b->setCheckable(true);
    b->setFixedHeight(64);
    b->setIconSize(QSize(32, 32));
    QFont f = font();
    f.setBold(true);
    // A font set in pixels reports a point size of -1, so the scaling uses whichever unit is set.
    // Integer arithmetic: 9 points become 108 / 7 = 15.
    if (f.pointSize() > 0)
        f.setPointSize(f.pointSize() * 12 / 7);
    else
        f.setPixelSize(f.pixelSize() * 12 / 7);
    b->setFont(f);
    m_group->addButton(b);
    // first added at the top: each new button goes before the closing stretch
    m_buttonsLayout->insertWidget(m_buttonsLayout->count() - 1, b);
    // Taken before push_back, so it is the index this button gets. Buttons are only appended, so
    // the captured position stays right.
    const int position = static_cast<int>(m_buttons.size());
    m_buttons.push_back(b);
    connect(b, &QPushButton::clicked, this, [this, position] { SelectButton(position); });
    UpdateButtons();
}

// Resets the stored pair and the marks, but neither unchecks a button nor refreshes the arrows and
// OK; showEvent calls UpdateButtons for that.
void TFormSelectLang::ClearSelection()
{
    m_selectedValue = -1;
    m_selectedPosition = -1;
    for (QPushButton* b : m_buttons)
        b->setIcon(QIcon());
}

void TFormSelectLang::SelectButton(int position)
{
    if (position < 0 || position >= GetLanguageCount())
        return;
    QPushButton* b = m_buttons[position];
    // Needed when the call comes from an arrow or from showEvent. setChecked does not emit
    // clicked, so the handler is not entered again.
    b->setChecked(true);
    m_selectedValue = b->property("langValue").toInt();
    m_selectedPosition = position;
    for (QPushButton* other : m_buttons)
        other->setIcon(other == b ? m_images[4] : QIcon());
    UpdateButtons();
}

void TFormSelectLang::UpdateButtons()
{
    // A maximum above 0 means the list is taller than its viewport; the arrows show only then.
    const bool scrolls = m_sbButtons->verticalScrollBar()->maximum() > 0;
    const bool selected = m_selectedPosition >= 0;
    m_btnUp->setVisible(scrolls);
    m_btnDown->setVisible(scrolls);
    m_btnUp->setEnabled(scrolls && selected && m_selectedPosition > 0);
    m_btnDown->setEnabled(scrolls && selected && m_selectedPosition < GetLanguageCount() - 1);
    m_btnOk->setEnabled(selected);
}

void TFormSelectLang::MoveSelection(int step)
{
    const int target = m_selectedPosition + step;
    // Without a selection, step 1 would give target 0 and pass the bounds tests, hence the
    // separate check. With 3 languages, position 2 and step 1 give 3, and nothing moves.
    if (m_selectedPosition < 0 || target < 0 || target >= GetLanguageCount())
        return;
    SelectButton(target);
    QPushButton* b = m_buttons[target];
    b->setFocus();
    // scrolled into view once the focus change has been handled, as the focus message did
    QTimer::singleShot(0, this, [this, b] { m_sbButtons->ensureWidgetVisible(b); });
}

void TFormSelectLang::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Each showing starts over at the first language. With an empty list both values stay -1 and
    // OK ends up disabled.
    ClearSelection();
    if (!m_buttons.empty()) {
        SelectButton(0);
        if (m_buttons.front()->focusPolicy() != Qt::NoFocus)
            m_buttons.front()->setFocus();
    }
    UpdateButtons();
}

void TFormSelectLang::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    UpdateButtons();
}
