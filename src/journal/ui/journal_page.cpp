/*
 * Builds the journal page: a left panel with calendar, day buttons, date and mode labels and
 * menus, and a right side with group chooser, value field, alias key list and the journal line
 * list. The page holds no journal state of its own. User actions go to JournalView (selectDate,
 * stepDay, setCurrentLine, valueKey and the mode operations), and the view's changed signal brings
 * the result back through showView. While showView writes into widgets it sets updating_, so the
 * list and calendar handlers do not send those writes back to the view. The list draws from a
 * shared copy of the view's lines through LineItem and LineDelegate, and eventFilter handles the
 * keys of the list and the value field.
 */
#include "journal/ui/journal_page.h"

#include <QAction>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <iterator>

#include "core/log.h"
#include "core/text.h"
#include "journal/journal_view.h"
#include "model/plant_model.h"
#include "model/textcut.h"

namespace orv {

namespace {

constexpr int kGroupPositionRole = JournalPage::kGroupPositionRole;
constexpr int kWarningRole = JournalPage::kWarningRole;

// A stored colour packs red in the lowest byte, green in the next and blue in the third; higher
// bits are ignored. For example 0x0000FF gives pure red and 0xFF0000 pure blue.
QColor fromStored(int v) { return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF); }

// Journal dates count days from a fixed epoch, with the time of day as a fraction. floor drops the
// fraction, so 45000.75 and 45000.0 give the same QDate.
QDate toQDate(double d) { return QDate(1899, 12, 30).addDays(static_cast<qint64>(std::floor(d))); }
// The inverse yields whole days only.
double fromQDate(const QDate& d) { return static_cast<double>(QDate(1899, 12, 30).daysTo(d)); }

// Bold and fixed pitch so the columns of journal lines align; the style hint and fixed pitch let
// Qt pick another monospace font when the named one is absent.
QFont listFont(int points) {
    QFont f("Courier New", points, QFont::Bold);
    f.setStyleHint(QFont::TypeWriter);
    f.setFixedPitch(true);
    return f;
}

// Draws the journal lines: background cleared, text in the block colour of its
// group's position (odd: Block1, even: Block2), 2 pixels from the left; values
// outside the warning limits in the warning colour on a light red ground.
class LineDelegate : public QStyledItemDelegate {
public:
    explicit LineDelegate(const JournalColours& colours, QObject* parent)
        : QStyledItemDelegate(parent), colours_(colours) {}

    // Colours are chosen in layers: block colour for alternation, then the warning colours
    // override it, then selection overrides both. A selected warning line keeps light red text so
    // it still stands out on the highlight.
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const bool selected = option.state & QStyle::State_Selected;
        const bool warning = index.data(kWarningRole).toBool();
        QColor back = option.palette.color(QPalette::Base);
        QColor text = option.palette.color(QPalette::Text);
        if (colours_.alternate) {
            const int pos = index.data(kGroupPositionRole).toInt();
            // Odd group positions (1, 3, 5 …) use block1; even ones, including 0, use block2.
            text = fromStored(pos % 2 == 1 ? colours_.block1 : colours_.block2);
        }
        if (warning) {
            back = QColor(255, 224, 224);
            text = QColor(192, 0, 0);
        }
        if (selected) {
            back = option.palette.color(QPalette::Highlight);
            text = warning ? QColor(255, 200, 200) : option.palette.color(QPalette::HighlightedText);
        }
        p->save();
        // The viewport has already filled its background with Base; a line on it
        // needs no second fill (a day change repaints every visible line).
        if (back != option.palette.color(QPalette::Base)) p->fillRect(option.rect, back);
        p->setFont(option.font);
        p->setPen(text);
        // The text starts 2 pixels in from the left edge and is vertically centred.
        p->drawText(option.rect.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                    index.data(Qt::DisplayRole).toString());
        p->restore();
    }

private:
    // Refers to the page's colours_, so setColours needs only a repaint to take effect.
    const JournalColours& colours_;
};

// A journal line in the list. Its text, group position and warning flag are read
// from the page's copy of the lines when Qt asks (painting, size, accessibility):
// a day change copies the texts into buffers it already has instead of converting
// every line to a QString and setting it item by item, and only the lines drawn
// are converted.
class LineItem : public QListWidgetItem {
public:
    // The shared pointer keeps the page's line copy alive for as long as any item refers to it.
    LineItem(std::shared_ptr<const std::vector<JournalLine>> lines, std::size_t line)
        : lines_(std::move(lines)), line_(line) {}

    QVariant data(int role) const override {
        // rebuildList resizes the shared vector before it recreates items. An item whose position
        // is past the end falls back to its own stored data instead of reading out of range.
        if (line_ < lines_->size()) {
            const JournalLine& l = (*lines_)[line_];
            switch (role) {
                case Qt::DisplayRole:
                // Converted on each request, so only the lines Qt actually asks for become
                // QStrings.
                case Qt::EditRole: return QString::fromStdString(l.text);
                case kGroupPositionRole: return l.groupPosition;
                case kWarningRole: return l.warning;
                default: break;
            }
        }
        // Roles not answered above, and stale items, use the base item's own storage.
        return QListWidgetItem::data(role);
    }

private:
    std::shared_ptr<const std::vector<JournalLine>> lines_;
    std::size_t line_;
};

}  // namespace

// Builds every widget before wiring them. applyModeToWidgets sets the first enabled states before
// the view and plant-switch subscriptions are made.
JournalPage::JournalPage(JournalView& view, PlantModel& model, QWidget* parent)
    : QWidget(parent), view_(view), model_(model) {
    // ---- left panel: calendar, day buttons, date, mode ----
    auto* left = new QVBoxLayout;
    calendar_ = new QCalendarWidget(this);
    calendar_->setVerticalHeaderFormat(QCalendarWidget::ISOWeekNumbers);
    calendar_->setGridVisible(true);
    calendar_->setFirstDayOfWeek(Qt::Monday);
    calendar_->setMaximumWidth(320);
    left->addWidget(calendar_);

    auto* days = new QHBoxLayout;
    prev_ = new QToolButton(this);
    prev_->setText("<");
    prev_->setToolTip("Vorheriger Tag");
    next_ = new QToolButton(this);
    next_->setText(">");
    next_->setToolTip("Nächster Tag");
    // Both day buttons get a minimum size and a larger bold font.
    for (QToolButton* b : {prev_, next_}) {
        b->setMinimumSize(48, 32);
        QFont f = b->font();
        f.setBold(true);
        f.setPointSize(f.pointSize() + 4);
        b->setFont(f);
    }
    days->addWidget(prev_);
    days->addStretch();
    days->addWidget(next_);
    left->addLayout(days);

    dateLabel_ = new QLabel(this);
    QFont big = dateLabel_->font();
    big.setBold(true);
    big.setPointSize(big.pointSize() + 3);
    dateLabel_->setFont(big);
    dateLabel_->setAlignment(Qt::AlignCenter);
    left->addWidget(dateLabel_);
    modeLabel_ = new QLabel(this);
    QFont mf = modeLabel_->font();
    mf.setBold(true);
    modeLabel_->setFont(mf);
    modeLabel_->setAlignment(Qt::AlignCenter);
    left->addWidget(modeLabel_);

    modeButton_ = new QPushButton("Modus", this);
    auto* modeMenu = new QMenu(modeButton_);
    modeMenu->setTitle("   Bearbeitungs-Modus wählen");
    modeMenu->addSection("   Bearbeitungs-Modus wählen");
    // The chooser and the button's context menu name the same five operations.
    const std::function<void()> modeOperations[] = {
        [this] { lesen(); }, [this] { aendern(); }, [this] { neueingabe(); }, [this] { speichern(); },
        [this] {
            // The quick-entry operation is an optional callback and does nothing when unset.
            if (quickEntry) quickEntry();
        }};
    const char* chooserNames[] = {"Nur Lesen", "Daten ändern", "Neueingabe", "Speichern", "Schnelleingabe"};
    const char* contextNames[] = {"Lesen", "Ändern", "Neueingabe", "Speichern", "Schnelleingabe"};
    modeContext_ = new QMenu(modeButton_);
    // The three arrays are parallel: position i names the same operation in each, so a new
    // operation needs an entry in all three.
    for (std::size_t i = 0; i < std::size(modeOperations); ++i) {
        modeMenu->addAction(QString::fromUtf8(chooserNames[i]), this, modeOperations[i]);
        modeContext_->addAction(QString::fromUtf8(contextNames[i]), this, modeOperations[i]);
    }
    modeButton_->setMenu(modeMenu);
    // A left click opens the chooser set as the button's menu; the right-click menu shows the same
    // operations with shorter names.
    modeButton_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(modeButton_, &QPushButton::customContextMenuRequested, this,
            [this](const QPoint& at) { modeContext_->popup(modeButton_->mapToGlobal(at)); });
    left->addWidget(modeButton_);
    graphsButton_ = new QPushButton("Grafiken", this);
    graphChooser_ = new QMenu(graphsButton_);
    graphChooser_->setTitle("   Art der Grafik wählen");
    graphChooser_->addSection("   Art der Grafik wählen");
    graphsButton_->setMenu(graphChooser_);
    left->addWidget(graphsButton_);
    auto* remarksButton = new QPushButton("Bemerkung", this);
    remarksButton->setObjectName("Bemerkung");
    connect(remarksButton, &QPushButton::clicked, this, [this] {
        if (remarks) remarks();
    });
    left->addWidget(remarksButton);
    // "Berichte": the pop-up with the report variants (the report subsystems add them).
    reportsButton_ = new QPushButton("Berichte", this);
    reportsButton_->setObjectName("Berichte");
    reportsButton_->setMenu(new QMenu(reportsButton_));
    left->addWidget(reportsButton_);
    selective_ = new QCheckBox("Selektive Anzeige", this);
    // Hidden until setSelectiveAvailable shows it.
    selective_->setVisible(false);
    left->addWidget(selective_);
    left->addStretch();
    pumpMarker_ = new QLabel("Pumpwerk", this);
    pumpMarker_->setObjectName("Pumpstation");
    QFont pf = pumpMarker_->font();
    pf.setBold(true);
    pumpMarker_->setFont(pf);
    pumpMarker_->setAlignment(Qt::AlignCenter);
    pumpMarker_->setFrameShape(QFrame::Box);
    // Hidden until setPumpingStation turns it on.
    pumpMarker_->setVisible(false);
    left->addWidget(pumpMarker_);
    counts_ = new QLabel(this);
    counts_->setObjectName("Katalogzaehler");
    left->addWidget(counts_);

    // ---- right: labels, value field, list ----
    auto* right = new QVBoxLayout;
    auto* top = new QHBoxLayout;
    groups_ = new QComboBox(this);
    groups_->setMinimumWidth(200);
    groupLabel_ = new QLabel(this);
    indexLabel_ = new QLabel(this);
    groupLabel_->setMinimumWidth(90);
    indexLabel_->setMinimumWidth(100);
    top->addWidget(groups_);
    top->addWidget(groupLabel_);
    top->addWidget(indexLabel_);
    top->addStretch();
    right->addLayout(top);

    auto* entry = new QHBoxLayout;
    nameLabel_ = new QLabel(this);
    QFont nf = nameLabel_->font();
    nf.setBold(true);
    nameLabel_->setFont(nf);
    nameLabel_->setMinimumWidth(260);
    field_ = new QLineEdit(this);
    field_->setObjectName("T_Messwert");
    field_->setToolTip("<Esc>=Abbrechen,  <Entf>=Löschen  <Eingabe>=Übernehmen");
    field_->setMaximumWidth(220);
    field_->setFont(listFont(11));
    entry->addWidget(nameLabel_);
    entry->addWidget(field_);
    entry->addStretch();
    right->addLayout(entry);

    keys_ = new QListWidget(this);
    keys_->setMaximumHeight(120);
    keys_->setMaximumWidth(260);
    // Hidden until showKeyList finds an alias parameter.
    keys_->setVisible(false);
    right->addWidget(keys_);
    // The value field's context menu: the key list of an alias parameter.
    field_->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* keysAction = new QAction("Schlüsselwerte anzeigen", field_);
    connect(keysAction, &QAction::triggered, this, [this] { showKeyList(); });
    field_->addAction(keysAction);

    list_ = new QListWidget(this);
    list_->setObjectName("Messnam");
    // With uniform sizes the first line's size stands for all lines, which rebuildList and
    // updatePageHeight rely on.
    list_->setUniformItemSizes(true);
    // The delegate reads colours_ by reference, so later setColours calls reach it.
    list_->setItemDelegate(new LineDelegate(colours_, list_));
    list_->setFont(listFont(11));
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    right->addWidget(list_, 1);

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addLayout(right, 1);

    modeTimer_ = new QTimer(this);
    // One minute; applyModeToWidgets runs the timer only while editing, and each tick calls the
    // view's modeTimerTick.
    modeTimer_->setInterval(60000);

    // ---- wiring ----
    connect(prev_, &QToolButton::clicked, this, [this] { step(-1); });
    connect(next_, &QToolButton::clicked, this, [this] { step(+1); });
    connect(calendar_, &QCalendarWidget::clicked, this, [this](QDate d) {
        // Ignored while showView is writing widgets.
        if (updating_) return;
        view_.selectDate(fromQDate(d));
    });
    connect(groups_, &QComboBox::activated, this, [this](int pos) {
        guarded("CB_GruppeChange", [&] {
            view_.touch();
            // The item data holds the group number that fillGroups stored, not the combo position.
            view_.selectGroup(groups_->itemData(pos).toInt());
            list_->setFocus();
        });
    });
    connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
        // showView's setCurrentRow also fires this signal; updating_ keeps that from returning to
        // the view. Row -1 comes from clearing the list.
        if (updating_ || row < 0) return;
        view_.setCurrentLine(row);
        Refresh_Anzeige();
    });
    connect(list_, &QListWidget::itemClicked, this, [this] { lineClicked(); });
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] { lineDoubleClicked(); });
    connect(keys_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        if (!field_->isEnabled()) return;
        // The key's row is its value: clicking the third entry writes "2". Hiding the list and
        // calling valueKey then acts as Enter in the field.
        field_->setText(QString::number(keys_->row(item)));
        keys_->setVisible(false);
        valueKey(false);
    });
    connect(selective_, &QCheckBox::toggled, this, [this](bool on) {
        model_.setSelectiveDisplay(on);
        // The group chooser follows the catalogue's state as read back after the change, not the
        // checkbox itself.
        const bool narrowed = model_.catalogue().selectiveOn();
        groups_->setEnabled(!narrowed);
        view_.Display_New();
    });
    connect(modeTimer_, &QTimer::timeout, this, [this] {
        view_.modeTimerTick();
    });
    // Both filters go through eventFilter, which takes Enter, Escape and the arrow keys before the
    // widgets see them.
    list_->installEventFilter(this);
    field_->installEventFilter(this);
    applyModeToWidgets();
    // The page follows the view: every operation on it announces its change once.
    viewChanged_ = view_.changed.connect([this] { showView(); });
    // Another plant: its groups, and the journal in read mode on the kept (clamped) date.
    plantSwitched_ = model_.env().session->plantSwitched.connect([this](const std::string&) {
        fillGroups();
        view_.plantChanged();
    });
}

void JournalPage::setColours(const JournalColours& c) {
    colours_ = c;
    // Only a repaint: the delegate already refers to the new colours.
    list_->viewport()->update();
}

// A new font changes the row height, which updatePageHeight picks up at the next resize.
void JournalPage::setListFontSize(int points) { list_->setFont(listFont(points)); }

void JournalPage::fillGroups() {
    groups_->clear();
    // Each entry carries its group number as item data, which Refresh_Anzeige looks up with
    // findData.
    for (const GroupListEntry& g : model_.catalogue().groupList())
        groups_->addItem(QString::fromStdString(trim(g.name)), g.number);
    if (groups_->count() > 0) groups_->setCurrentIndex(0);
    // The chooser is usable only while selective display is off.
    groups_->setEnabled(!model_.catalogue().selectiveOn());
    showCatalogueCounts();
}

void JournalPage::showCatalogueCounts() {
    const Catalogue& c = model_.catalogue();
    counts_->setText(QStringLiteral("Angezeigte Werte : %1\nGruppe 0 : %2\nJahresbericht : %3")
                         .arg(c.shownValues())
                         .arg(c.groupZeroCount())
                         .arg(c.annualEntries()));
}

void JournalPage::setPumpingStation(bool on) { pumpMarker_->setVisible(on); }

// Signals are blocked so unchecking does not call the model through the toggled handler; the box
// starts unchecked and the chooser enabled.
void JournalPage::setSelectiveAvailable(bool available) {
    selective_->blockSignals(true);
    selective_->setChecked(false);
    selective_->blockSignals(false);
    selective_->setVisible(available);
    groups_->setEnabled(true);
}

void JournalPage::rebuildList() {
    const auto& lines = view_.lines();
    std::vector<JournalLine>& shown = *shown_;
    // With uniform item sizes the first line gives the size of all: the list lays
    // out again only when its width changes (or the lines are new).
    const bool firstWidthChanged =
        !lines.empty() && (shown.empty() || utf8Length(shown.front().text) != utf8Length(lines.front().text));
    const bool sameCount = list_->count() == static_cast<int>(lines.size());
    shown.resize(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) shown[i] = lines[i];  // the texts keep their buffers
    // A different line count recreates every item, each holding the shared vector and its
    // position.
    if (!sameCount) {
        list_->clear();
        for (std::size_t i = 0; i < lines.size(); ++i) list_->addItem(new LineItem(shown_, i));
    } else if (firstWidthChanged) {
        list_->doItemsLayout();
    }
    // Same number of lines: only texts changed (typing a value, another day), the
    // scroll position stays; the items read the new texts at the repaint.
    list_->viewport()->update();
    if (!lines.empty()) {
        // Runs while updating_ is set from showView, so the row change is not sent back to the
        // view; the current line is scrolled into sight.
        list_->setCurrentRow(view_.currentLine());
        list_->scrollToItem(list_->currentItem());
    }
}

void JournalPage::Refresh_Anzeige() {
    guarded("Refresh_Anzeige", [&] {
        const int index = view_.currentIndex();
        // A line without a parameter (index 0 or less) clears the three labels.
        if (index <= 0) {
            groupLabel_->clear();
            indexLabel_->clear();
            nameLabel_->clear();
            return;
        }
        const Catalogue& c = model_.catalogue();
        const int group = c.index(index).group;
        const int pos = groups_->findData(group);
        // The chooser follows the line's group; a group missing from the chooser leaves it
        // unchanged.
        if (pos >= 0) groups_->setCurrentIndex(pos);
        groupLabel_->setText("Gruppe: " + QString::number(group));
        indexLabel_->setText("  Wert: " + QString::number(index));
        nameLabel_->setText(QString::fromStdString(trim(c.name(index))));
    });
}

void JournalPage::showView() {
    // updating_ spans every widget write below and is cleared before Refresh_Anzeige, whose writes
    // raise no handlers that feed the view.
    updating_ = true;
    rebuildList();
    dateLabel_->setText(QString::fromStdString(view_.dateLabel()));
    modeLabel_->setText(QString::fromStdString(view_.modeLabel()));
    // Setting a palette restyles the label even when nothing changed.
    const QColor modeColour = fromStored(view_.modeColour());
    if (modeLabel_->palette().color(QPalette::WindowText) != modeColour) {
        QPalette pal = modeLabel_->palette();
        pal.setColor(QPalette::WindowText, modeColour);
        modeLabel_->setPalette(pal);
    }
    // A date of 0 or less leaves the calendar as it was.
    if (view_.selectedDate() > 0) calendar_->setSelectedDate(toQDate(view_.selectedDate()));
    applyModeToWidgets();
    updating_ = false;
    Refresh_Anzeige();
}

void JournalPage::applyModeToWidgets() {
    const bool editing = view_.editing();
    field_->setEnabled(editing);
    graphsButton_->setEnabled(!editing);
    const QString tip = editing ? "<Eingabe> = Wert eingeben,  <Links>/<Rechts> = Tag wechseln" : QString();
    // The tooltip is set only when it differs, which avoids needless tooltip updates.
    if (list_->toolTip() != tip) list_->setToolTip(tip);
    // Starting only when inactive keeps a running minute from being restarted by each showView.
    if (editing && !modeTimer_->isActive()) modeTimer_->start();
    if (!editing) modeTimer_->stop();
}

void JournalPage::lineClicked() {
    guarded("MessnamClick", [&] {
        view_.touch();
        keys_->setVisible(false);
        // The view follows the clicked row, and the field shows that line's text from the view.
        view_.setCurrentLine(list_->currentRow());
        Refresh_Anzeige();
        field_->setText(QString::fromStdString(view_.fieldTextForCurrent()));
    });
}

void JournalPage::lineDoubleClicked() {
    guarded("MessnamDblClick", [&] {
        view_.touch();
        // Keys are shown even in read mode; only editing fills and focuses the field.
        showKeyList();
        if (!view_.editing()) return;
        field_->setText(QString::fromStdString(view_.currentValueText()));
        field_->selectAll();
        field_->setFocus();
    });
}

void JournalPage::showKeyList() {
    keys_->clear();
    const int index = view_.currentIndex();
    const Catalogue& c = model_.catalogue();
    if (index <= 0 || !c.index(index).alias) {
        keys_->setVisible(false);
        return;
    }
    // The alias texts are one string in the limits, section "Textausgabe", key "Alias_" plus the
    // index, separated by '|'.
    const std::string alias = model_.limits().readString("Textausgabe", "Alias_" + std::to_string(index), "");
    const QStringList items = QString::fromStdString(alias).split('|');
    // At most 11 entries, keys 0 to 10: "a|b" gives "0=a" and "1=b", and a twelfth text is
    // dropped.
    for (int i = 0; i < items.size() && i < 11; ++i) keys_->addItem(QString::number(i) + "=" + items[i]);
    keys_->setVisible(true);
}

void JournalPage::valueKey(bool escape) {
    // The view decides the outcome. The page applies the field text it returns, if any, and moves
    // the focus to the widget it names.
    const EntryOutcome out = view_.valueKey(escape ? EntryKey::Escape : EntryKey::Enter, field_->text().toStdString());
    if (out.fieldText) {
        field_->setText(QString::fromStdString(*out.fieldText));
        field_->selectAll();
    }
    if (out.focus == EntryFocus::List) list_->setFocus();
    if (out.focus == EntryFocus::Field) {
        field_->setFocus();
        field_->selectAll();
        // Returning to the field shows the alias keys again for the next entry.
        showKeyList();
    }
}

// Enter and Escape in the field go to valueKey and are consumed. In the list, Enter opens the
// field only while editing but is always consumed, and Left and Right change the day. Every key
// press and list mouse press calls touch first.
bool JournalPage::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (watched == field_) {
            view_.touch();
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                valueKey(false);
                return true;
            }
            if (key->key() == Qt::Key_Escape) {
                valueKey(true);
                return true;
            }
        } else if (watched == list_) {
            view_.touch();
            switch (key->key()) {
                case Qt::Key_Return:
                case Qt::Key_Enter:
                    if (view_.editing()) {
                        field_->setText(QString::fromStdString(view_.fieldTextForCurrent()));
                        field_->selectAll();
                        field_->setFocus();
                        showKeyList();
                    }
                    return true;
                case Qt::Key_Left: step(-1); return true;
                case Qt::Key_Right: step(+1); return true;
                default: break;
            }
        }
    } else if (event->type() == QEvent::MouseButtonPress && watched == list_) {
        view_.touch();
    } else if (event->type() == QEvent::FocusIn && watched == field_) {
        // Entering the value field (a click, Enter in the list) shows an alias parameter's keys.
        showKeyList();
    }
    // Anything not consumed above reaches the watched widget as usual.
    return QWidget::eventFilter(watched, event);
}

void JournalPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    updatePageHeight();
}

void JournalPage::updatePageHeight() {
    // The row height comes from the first row, or from the font when the list is empty. A viewport
    // of 440 pixels with 20-pixel rows gives 22 lines.
    const int row = list_->sizeHintForRow(0) > 0 ? list_->sizeHintForRow(0) : QFontMetrics(list_->font()).height();
    const int lines = row > 0 ? list_->viewport()->height() / row : 0;
    // The callback fires only when the count changes and is positive.
    if (lines > 0 && lines != pageLines_) {
        pageLines_ = lines;
        if (pageHeightChanged) pageHeightChanged(lines);
    }
}

void JournalPage::step(int delta) {
    // Focus returns to the list so the arrow keys keep stepping days.
    view_.stepDay(delta);
    list_->setFocus();
}

void JournalPage::lesen() {
    view_.Lesen1();
    // The modeChanged callback is optional and skipped when unset.
    if (modeChanged) modeChanged();
    list_->setFocus();
}

void JournalPage::aendern() {
    view_.Aendern1Click();
    if (modeChanged) modeChanged();
}

void JournalPage::neueingabe() {
    // Only when the view accepts new entry does the field start at a selected "0", ready to
    // overwrite.
    if (view_.Neueingabe1Click()) {
        field_->setText("0");
        field_->selectAll();
        field_->setFocus();
    }
    if (modeChanged) modeChanged();
}

bool JournalPage::enterValue(int index, const std::string& text) {
    const auto& lines = view_.lines();
    // Finds the first line showing the parameter. A parameter not on the current lines, such as
    // one in another group, gives false and changes nothing.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].index != index) continue;
        view_.setCurrentLine(static_cast<int>(i));
        list_->setCurrentRow(static_cast<int>(i));
        Refresh_Anzeige();
        field_->setText(QString::fromStdString(text));
        // The text is submitted as if typed and confirmed with Enter, so the view's usual entry
        // rules apply.
        valueKey(false);
        return true;
    }
    return false;
}

void JournalPage::speichern() {
    // Saving is left to the view.
    view_.Speichern();
}

}  // namespace orv
