/*
 * Edits a report template in a modal dialog: it loads the file (or, if the file is refused, the
 * default template for the job), lists the bands, elements, tables and columns in a tree, edits
 * the selected item in a form page, and shows a live preview of sample pages. Each tree item
 * stores its kind and two indices in item data roles, and these indices lead back into tpl_.
 * showProperties copies the model into the widgets while loading_ is set, and apply copies the
 * widgets back into the model. Adding, removing and moving rebuild the tree, select the item again
 * and call changed(), which marks the template modified and renders it again. Closing asks whether
 * to save unsaved changes.
 */
#include "reportdesigner/ui/report_designer.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/prompter.h"
#include "reportdesigner/report_job.h"
#include "reportdesigner/ui/report_preview.h"

namespace orv::ui {

namespace {

// Indexed by rd::BandKind, so the order must follow the enum: report head, page head, page foot,
// report foot.
const char* kBandNames[rd::kBandCount] = {"Berichtskopf", "Seitenkopf", "Seitenfuß", "Berichtsfuß"};
// Data roles of a tree item: the item kind, and two indices a and b. For a band, a is its
// BandKind. For an element, a is the band and b the element. For a table, a is the table index.
// For a column, a is the table and b the column.
constexpr int kKindRole = Qt::UserRole, kARole = Qt::UserRole + 1, kBRole = Qt::UserRole + 2;

// Lengths are in 0.1 mm and shown without decimals. The default minimum allows negative positions;
// callers pass 0 or 1 where a size cannot be negative.
QDoubleSpinBox* lengthBox(QWidget* parent, double min = -rd::kMaxCoordinate) {
    auto* b = new QDoubleSpinBox(parent);
    b->setRange(min, rd::kMaxCoordinate);
    b->setDecimals(0);
    b->setSuffix(QStringLiteral(" × 0,1 mm"));
    return b;
}

QComboBox* alignBox(QWidget* parent) {
    auto* b = new QComboBox(parent);
    b->addItems({QStringLiteral("links"), QStringLiteral("rechts"), QStringLiteral("mitte")});
    return b;
}

// Each channel becomes two upper-case hex digits, padded with zeros; {230, 230, 230} gives
// "#E6E6E6".
QString colourText(Colour c) {
    return QStringLiteral("#%1%2%3").arg(c.r, 2, 16, QChar('0')).arg(c.g, 2, 16, QChar('0')).arg(c.b, 2, 16, QChar('0')).toUpper();
}

// Only '#' followed by six hex digits is accepted, read as one number and split by shifts:
// "#E6E6E6" gives 0xE6E6E6, so r, g and b are each 0xE6. Any other text gives nullopt, and apply
// then keeps the old colour.
std::optional<Colour> parseColour(const QString& s) {
    if (s.size() != 7 || s[0] != '#') return std::nullopt;
    bool ok = false;
    const unsigned v = s.mid(1).toUInt(&ok, 16);
    if (!ok) return std::nullopt;
    return Colour{std::uint8_t(v >> 16), std::uint8_t((v >> 8) & 0xFF), std::uint8_t(v & 0xFF)};
}

// An editable box, which here is only the field box, shows unknown text as edit text. A
// non-editable box falls back to index 0. That is the empty entry in the condition and column font
// lists, but the first font name in elFont_ and tabRowFont_.
void setCombo(QComboBox* box, const std::string& text) {
    const QString t = QString::fromStdString(text);
    int i = box->findText(t);
    if (i < 0 && box->isEditable()) {
        box->setEditText(t);
        return;
    }
    box->setCurrentIndex(std::max(0, i));
}

}  // namespace

ReportDesigner::ReportDesigner(const rd::JobSchema& schema, std::string templatePath, Prompter& prompter,
                               QWidget* parent)
    : QDialog(parent), schema_(schema), path_(std::move(templatePath)), prompter_(prompter) {
    setObjectName(QStringLiteral("TFo_Designer"));
    setWindowTitle(QString::fromStdString(schema.title + " - " + path_));
    // A refused file is reported and replaced by the default text for the schema. If that cannot
    // be parsed either, tpl_ keeps its default-constructed value.
    rd::TemplateRead r = rd::readTemplateFile(path_);
    if (!r.tpl) {
        prompter_.message(rd::templateFaultMessage(path_, r.reason) + "\nDie mitgelieferte Vorlage wird geöffnet.",
                          MessageKind::Warning);
        r = rd::parseTemplate(rd::defaultTemplateText(schema));
    }
    if (r.tpl) tpl_ = std::move(*r.tpl);

    // The font names come in the std::map's key order, and this list fills every font combo.
    QStringList fonts;
    for (const auto& [name, f] : tpl_.fonts) fonts << QString::fromStdString(name);
    // Each list starts with an empty entry, so index 0 means "none". Conditions only offer Boolean
    // variables of the job.
    QStringList booleans{QString()}, variables{QString()}, fields{QString()};
    for (const auto& v : schema_.variables) {
        variables << QString::fromStdString(v.name);
        if (v.type == rd::ValueType::Boolean) booleans << QString::fromStdString(v.name);
    }
    for (const auto& f : schema_.fields) fields << QString::fromStdString(f.name);

    auto* layout = new QVBoxLayout(this);
    auto* splitter = new QSplitter(this);
    layout->addWidget(splitter, 1);

    // Left: tree and its buttons.
    auto* left = new QWidget(splitter);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    auto* pageRow = new QHBoxLayout;
    pageRow->addWidget(new QLabel(QStringLiteral("Seite :"), left));
    orientation_ = new QComboBox(left);
    orientation_->addItems({QStringLiteral("Hochformat"), QStringLiteral("Querformat")});
    orientation_->setCurrentIndex(tpl_.orientation == Orientation::Landscape ? 1 : 0);
    pageRow->addWidget(orientation_, 1);
    leftLayout->addLayout(pageRow);
    tree_ = new QTreeWidget(left);
    tree_->setObjectName(QStringLiteral("TV_Vorlage"));
    tree_->setHeaderLabel(QStringLiteral("Vorlage"));
    leftLayout->addWidget(tree_, 1);
    auto* buttons = new QGridLayout;
    // Makes a button in the grid at the given row and column, and connects its click to fn with
    // the dialog as context.
    auto button = [&](const QString& text, int row, int col, auto fn) {
        auto* b = new QPushButton(text, left);
        connect(b, &QPushButton::clicked, this, fn);
        buttons->addWidget(b, row, col);
        return b;
    };
    button(QStringLiteral("+ Text"), 0, 0, [this] { addElement(rd::Element::Text); });
    button(QStringLiteral("+ Linie"), 0, 1, [this] { addElement(rd::Element::Line); });
    button(QStringLiteral("+ Rechteck"), 0, 2, [this] { addElement(rd::Element::Rect); });
    button(QStringLiteral("+ Tabelle"), 1, 0, [this] { addTable(); });
    button(QStringLiteral("+ Spalte"), 1, 1, [this] { addColumn(); });
    button(QStringLiteral("&Entfernen"), 1, 2, [this] { removeCurrent(); });
    button(QStringLiteral("Nach &oben"), 2, 0, [this] { moveCurrent(-1); });
    button(QStringLiteral("Nach &unten"), 2, 1, [this] { moveCurrent(1); });
    leftLayout->addLayout(buttons);

    // Middle: the properties of the selected item.
    stack_ = new QStackedWidget(splitter);
    // Page 0 of the stack. The order of the addWidget calls sets the page numbers used in
    // showProperties: 0 nothing selected, 1 band, 2 element, 3 table, 4 column.
    stack_->addWidget(new QLabel(QStringLiteral("Wählen Sie links ein Band, ein Element,\neine Tabelle oder eine Spalte."), stack_));
    {
        auto* w = new QWidget(stack_);
        auto* f = new QFormLayout(w);
        bandHeight_ = lengthBox(w, 0);
        f->addRow(QStringLiteral("Höhe :"), bandHeight_);
        stack_->addWidget(w);
    }
    {
        auto* w = new QWidget(stack_);
        auto* f = new QFormLayout(w);
        // For lines, the width and height boxes hold the end point X2/Y2; showProperties and apply
        // convert between the two forms.
        elX_ = lengthBox(w);
        elY_ = lengthBox(w);
        elW_ = lengthBox(w);
        elH_ = lengthBox(w);
        elText_ = new QLineEdit(w);
        elText_->setObjectName(QStringLiteral("E_Text"));
        // This box is not a property of the element; choosing an entry inserts {Name} into the
        // text (see the handler below).
        elVar_ = new QComboBox(w);
        elVar_->addItems(variables);
        elVar_->setToolTip(QStringLiteral("Fügt {Name} einer Variablen des Jobs in den Text ein"));
        elFont_ = new QComboBox(w);
        elFont_->addItems(fonts);
        elAlign_ = alignBox(w);
        elColour_ = new QLineEdit(w);
        elColour_->setPlaceholderText(QStringLiteral("#RRGGBB"));
        elPen_ = lengthBox(w, 0);
        elWrap_ = new QCheckBox(QStringLiteral("Zeilenumbruch"), w);
        elWhen_ = new QComboBox(w);
        elWhen_->addItems(booleans);
        elUnless_ = new QComboBox(w);
        elUnless_->addItems(booleans);
        f->addRow(QStringLiteral("X :"), elX_);
        f->addRow(QStringLiteral("Y :"), elY_);
        f->addRow(QStringLiteral("Breite / X2 :"), elW_);
        f->addRow(QStringLiteral("Höhe / Y2 :"), elH_);
        f->addRow(QStringLiteral("Text :"), elText_);
        f->addRow(QStringLiteral("Variable einfügen :"), elVar_);
        f->addRow(QStringLiteral("Schrift :"), elFont_);
        f->addRow(QStringLiteral("Ausrichtung :"), elAlign_);
        f->addRow(QStringLiteral("Farbe :"), elColour_);
        f->addRow(QStringLiteral("Linienstärke :"), elPen_);
        f->addRow(QString(), elWrap_);
        f->addRow(QStringLiteral("Nur wenn :"), elWhen_);
        f->addRow(QStringLiteral("Nur wenn nicht :"), elUnless_);
        stack_->addWidget(w);
    }
    {
        auto* w = new QWidget(stack_);
        auto* f = new QFormLayout(w);
        tabName_ = new QLineEdit(w);
        tabCaption_ = new QLineEdit(w);
        tabX_ = lengthBox(w);
        tabGap_ = lengthBox(w, 0);
        // The row height must be at least 1, because one text line of a cell needs some height.
        tabRow_ = lengthBox(w, 1);
        tabHead_ = lengthBox(w, 0);
        tabFlow_ = new QSpinBox(w);
        tabFlow_->setRange(1, 6);
        tabRowFont_ = new QComboBox(w);
        tabRowFont_->addItems(fonts);
        tabGrid_ = new QCheckBox(QStringLiteral("Rahmen und Gitterlinien"), w);
        tabWhen_ = new QComboBox(w);
        tabWhen_->addItems(booleans);
        f->addRow(QStringLiteral("Name :"), tabName_);
        f->addRow(QStringLiteral("Überschrift :"), tabCaption_);
        f->addRow(QStringLiteral("X :"), tabX_);
        f->addRow(QStringLiteral("Abstand oben :"), tabGap_);
        f->addRow(QStringLiteral("Zeilenhöhe :"), tabRow_);
        f->addRow(QStringLiteral("Kopfhöhe :"), tabHead_);
        f->addRow(QStringLiteral("Spalten nebeneinander :"), tabFlow_);
        f->addRow(QStringLiteral("Zeilenschrift :"), tabRowFont_);
        f->addRow(QString(), tabGrid_);
        f->addRow(QStringLiteral("Nur wenn :"), tabWhen_);
        stack_->addWidget(w);
    }
    {
        auto* w = new QWidget(stack_);
        auto* f = new QFormLayout(w);
        colTitle_ = new QLineEdit(w);
        colTitle_->setObjectName(QStringLiteral("E_Spaltentitel"));
        colField_ = new QComboBox(w);
        colField_->setObjectName(QStringLiteral("CB_Feld"));
        colField_->addItems(fields);
        colWidth_ = lengthBox(w, 0);
        colWidth_->setObjectName(QStringLiteral("SE_Breite"));
        colAlign_ = alignBox(w);
        colFont_ = new QComboBox(w);
        // The leading empty entry stands for "use the table's row font", as an empty Column::font
        // means.
        colFont_->addItem(QString());
        colFont_->addItems(fonts);
        colWrap_ = new QCheckBox(QStringLiteral("Zeilenumbruch"), w);
        colWhen_ = new QComboBox(w);
        colWhen_->addItems(booleans);
        f->addRow(QStringLiteral("Titel :"), colTitle_);
        f->addRow(QStringLiteral("Feld :"), colField_);
        f->addRow(QStringLiteral("Breite :"), colWidth_);
        f->addRow(QStringLiteral("Ausrichtung :"), colAlign_);
        f->addRow(QStringLiteral("Schrift :"), colFont_);
        f->addRow(QString(), colWrap_);
        f->addRow(QStringLiteral("Nur wenn :"), colWhen_);
        stack_->addWidget(w);
    }

    // Right: the live preview.
    auto* right = new QWidget(splitter);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    previewPage_ = new QSpinBox(right);
    previewPage_->setPrefix(QStringLiteral("Vorschau Seite "));
    previewPage_->setMinimum(1);
    rightLayout->addWidget(previewPage_);
    auto* scroll = new QScrollArea(right);
    scroll->setAlignment(Qt::AlignCenter);
    view_ = new ReportPageView(scroll);
    view_->setScale(0.2);
    scroll->setWidget(view_);
    rightLayout->addWidget(scroll, 1);
    // The extra width of the splitter goes to the preview pane, which is its third widget.
    splitter->setStretchFactor(2, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    auto* saveButton = new QPushButton(QStringLiteral("&Speichern"), this);
    auto* closeButton = new QPushButton(QStringLiteral("S&chließen"), this);
    bottom->addWidget(saveButton);
    bottom->addWidget(closeButton);
    layout->addLayout(bottom);
    connect(saveButton, &QPushButton::clicked, this, [this] { save(); });
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);

    connect(tree_, &QTreeWidget::currentItemChanged, this, [this] { showProperties(); });
    // The spin box counts pages from 1; setPages takes an index that counts from 0.
    connect(previewPage_, &QSpinBox::valueChanged, this, [this](int p) { view_->setPages(&preview_, p - 1); });
    // The orientation belongs to the whole template, not to the selected item, so it is set here
    // directly and does not go through apply.
    connect(orientation_, &QComboBox::currentIndexChanged, this, [this](int i) {
        tpl_.orientation = i == 1 ? Orientation::Landscape : Orientation::Portrait;
        changed();
    });
    // Any editor change runs apply, which writes every field of the current item back. loading_
    // stops this while showProperties fills the widgets.
    for (QDoubleSpinBox* b : {bandHeight_, elX_, elY_, elW_, elH_, elPen_, tabX_, tabGap_, tabRow_, tabHead_, colWidth_})
        connect(b, &QDoubleSpinBox::valueChanged, this, [this] { apply(); });
    // textEdited fires only on user input, so the setText calls in showProperties do not trigger
    // apply.
    for (QLineEdit* e : {elText_, elColour_, tabName_, tabCaption_, colTitle_})
        connect(e, &QLineEdit::textEdited, this, [this] { apply(); });
    for (QComboBox* c : {elFont_, elAlign_, elWhen_, elUnless_, tabRowFont_, tabWhen_, colAlign_, colFont_, colWhen_})
        connect(c, &QComboBox::currentIndexChanged, this, [this] { apply(); });
    // The field box is editable so that fields outside the schema can be typed. Each keystroke
    // fires currentTextChanged and so reaches apply.
    colField_->setEditable(true);
    connect(colField_, &QComboBox::currentTextChanged, this, [this] { apply(); });
    for (QCheckBox* c : {elWrap_, tabGrid_, colWrap_}) connect(c, &QCheckBox::toggled, this, [this] { apply(); });
    connect(tabFlow_, &QSpinBox::valueChanged, this, [this] { apply(); });
    // activated fires only on a user choice. Index 0 is the empty entry. The box is reset to 0 so
    // the same variable can be inserted again, at the text cursor.
    connect(elVar_, &QComboBox::activated, this, [this](int i) {
        if (i <= 0) return;
        elText_->insert("{" + elVar_->itemText(i) + "}");
        elVar_->setCurrentIndex(0);
        apply();
    });

    // The measuring canvas sizes text for the preview; render builds it again for each render, so
    // it follows the current orientation.
    measure_ = makeReportMeasureCanvas(tpl_.orientation);
    buildTree();
    render();
    resize(1260, 780);
}

ReportDesigner::~ReportDesigner() = default;

QString ReportDesigner::label(int kind, int a, int b) const {
    switch (kind) {
        // For a band, a is its BandKind and indexes kBandNames.
        case BandItem: return QString::fromUtf8(kBandNames[a]);
        case ElementItem: {
            const rd::Element& e = tpl_.bands[std::size_t(a)].elements[std::size_t(b)];
            if (e.kind == rd::Element::Line) return QStringLiteral("Linie");
            if (e.kind == rd::Element::Rect) return QStringLiteral("Rechteck");
            // Long texts are cut to 40 characters so the tree stays narrow.
            return QStringLiteral("Text : ") + QString::fromStdString(e.text).left(40);
        }
        case TableItem: return QStringLiteral("Tabelle ") + QString::fromStdString(tpl_.tables[std::size_t(a)].name);
        case ColumnItem: {
            const rd::Column& c = tpl_.tables[std::size_t(a)].columns[std::size_t(b)];
            return QString::fromStdString((c.title.empty() ? std::string("(ohne Titel)") : c.title) + " = " +
                                          (c.field.empty() ? std::string("(leer)") : c.field));
        }
        // The only kind left is the "Tabellen" root item.
        default: return QStringLiteral("Tabellen");
    }
}

void ReportDesigner::buildTree() {
    // Clearing the tree changes the current item. With loading_ set, showProperties ignores that
    // and does not read indices that the tree no longer has.
    loading_ = true;
    tree_->clear();
    auto item = [&](QTreeWidgetItem* parent, int kind, int a, int b) {
        auto* it = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree_);
        it->setText(0, label(kind, a, b));
        it->setData(0, kKindRole, kind);
        it->setData(0, kARole, a);
        it->setData(0, kBRole, b);
        return it;
    };
    // The tree shows the bands in a different order from the enum. Each item stores its enum
    // value, so the indices stay correct.
    for (int k : {rd::kPageHead, rd::kReportHead, rd::kReportFoot, rd::kPageFoot}) {
        QTreeWidgetItem* band = item(nullptr, BandItem, k, 0);
        for (std::size_t e = 0; e < tpl_.bands[std::size_t(k)].elements.size(); ++e)
            item(band, ElementItem, k, int(e));
    }
    QTreeWidgetItem* tables = item(nullptr, TablesRoot, 0, 0);
    for (std::size_t t = 0; t < tpl_.tables.size(); ++t) {
        QTreeWidgetItem* table = item(tables, TableItem, int(t), 0);
        for (std::size_t c = 0; c < tpl_.tables[t].columns.size(); ++c) item(table, ColumnItem, int(t), int(c));
    }
    tables->setExpanded(true);
    loading_ = false;
}

void ReportDesigner::selectItem(int kind, int a, int b) {
    QTreeWidgetItemIterator it(tree_);
    // Searches all items in order and selects the first match. Band and table items store b = 0,
    // so b is not compared for them. If nothing matches, the selection stays as it was.
    for (; *it; ++it) {
        QTreeWidgetItem* i = *it;
        if (i->data(0, kKindRole).toInt() == kind && i->data(0, kARole).toInt() == a &&
            (kind == BandItem || kind == TableItem || i->data(0, kBRole).toInt() == b)) {
            tree_->setCurrentItem(i);
            return;
        }
    }
}

void ReportDesigner::selectColumn(int table, int column) { selectItem(ColumnItem, table, column); }
void ReportDesigner::selectElement(int band, int element) { selectItem(ElementItem, band, element); }

int ReportDesigner::currentKind(int* a, int* b) const {
    QTreeWidgetItem* it = tree_->currentItem();
    // With no current item it returns -1 and leaves a and b unchanged, so callers start them at 0.
    if (!it) return -1;
    if (a) *a = it->data(0, kARole).toInt();
    if (b) *b = it->data(0, kBRole).toInt();
    return it->data(0, kKindRole).toInt();
}

void ReportDesigner::showProperties() {
    if (loading_) return;
    int a = 0, b = 0;
    const int kind = currentKind(&a, &b);
    // Set while the widgets are filled: each setValue, setChecked or setCurrentIndex would
    // otherwise run apply on a half-filled form and overwrite the model.
    loading_ = true;
    switch (kind) {
        case BandItem:
            bandHeight_->setValue(tpl_.bands[std::size_t(a)].height);
            stack_->setCurrentIndex(1);
            break;
        case ElementItem: {
            const rd::Element& e = tpl_.bands[std::size_t(a)].elements[std::size_t(b)];
            elX_->setValue(e.x);
            elY_->setValue(e.y);
            // A line at x = 100 with width 500 shows X2 = 600.
            elW_->setValue(e.kind == rd::Element::Line ? e.x + e.width : e.width);
            elH_->setValue(e.kind == rd::Element::Line ? e.y + e.height : e.height);
            elText_->setText(QString::fromStdString(e.text));
            // The text box is disabled for lines and rectangles; apply still writes its contents
            // back into the element.
            elText_->setEnabled(e.kind == rd::Element::Text);
            setCombo(elFont_, e.font);
            // The alignment items "links", "rechts", "mitte" follow HAlign Left, Right, Centre, so
            // the index converts directly in both directions.
            elAlign_->setCurrentIndex(int(e.align));
            elColour_->setText(colourText(e.colour));
            elPen_->setValue(e.penWidth);
            elWrap_->setChecked(e.wrap);
            setCombo(elWhen_, e.condition.when);
            setCombo(elUnless_, e.condition.unless);
            stack_->setCurrentIndex(2);
            break;
        }
        case TableItem: {
            const rd::Table& t = tpl_.tables[std::size_t(a)];
            tabName_->setText(QString::fromStdString(t.name));
            tabCaption_->setText(QString::fromStdString(t.caption));
            tabX_->setValue(t.x);
            tabGap_->setValue(t.gap);
            tabRow_->setValue(t.rowHeight);
            tabHead_->setValue(t.headHeight);
            tabFlow_->setValue(t.flowColumns);
            setCombo(tabRowFont_, t.rowFont);
            tabGrid_->setChecked(t.grid);
            setCombo(tabWhen_, t.condition.when);
            stack_->setCurrentIndex(3);
            break;
        }
        case ColumnItem: {
            const rd::Column& c = tpl_.tables[std::size_t(a)].columns[std::size_t(b)];
            colTitle_->setText(QString::fromStdString(c.title));
            setCombo(colField_, c.field);
            colWidth_->setValue(c.width);
            colAlign_->setCurrentIndex(int(c.align));
            setCombo(colFont_, c.font);
            colWrap_->setChecked(c.wrap);
            setCombo(colWhen_, c.condition.when);
            stack_->setCurrentIndex(4);
            break;
        }
        default: stack_->setCurrentIndex(0);
    }
    loading_ = false;
}

void ReportDesigner::apply() {
    if (loading_) return;
    int a = 0, b = 0;
    const int kind = currentKind(&a, &b);
    switch (kind) {
        case BandItem: tpl_.bands[std::size_t(a)].height = bandHeight_->value(); break;
        case ElementItem: {
            rd::Element& e = tpl_.bands[std::size_t(a)].elements[std::size_t(b)];
            e.x = elX_->value();
            e.y = elY_->value();
            // x is assigned first, so the end point is taken against the new x: X2 = 600 with X =
            // 100 gives width 500.
            e.width = e.kind == rd::Element::Line ? elW_->value() - e.x : elW_->value();
            e.height = e.kind == rd::Element::Line ? elH_->value() - e.y : elH_->value();
            e.text = elText_->text().toStdString();
            e.font = elFont_->currentText().toStdString();
            e.align = rd::HAlign(elAlign_->currentIndex());
            // Text that is not yet a full colour, such as "#E6" while typing, leaves the previous
            // colour in place.
            if (auto c = parseColour(elColour_->text())) e.colour = *c;
            e.penWidth = elPen_->value();
            e.wrap = elWrap_->isChecked();
            e.condition = {elWhen_->currentText().toStdString(), elUnless_->currentText().toStdString()};
            break;
        }
        case TableItem: {
            rd::Table& t = tpl_.tables[std::size_t(a)];
            // The name is trimmed; a blank name is ignored, so a table always keeps a name.
            const std::string name = tabName_->text().trimmed().toStdString();
            if (!name.empty()) t.name = name;
            t.caption = tabCaption_->text().toStdString();
            t.x = tabX_->value();
            t.gap = tabGap_->value();
            t.rowHeight = tabRow_->value();
            t.headHeight = tabHead_->value();
            t.flowColumns = tabFlow_->value();
            t.rowFont = tabRowFont_->currentText().toStdString();
            t.grid = tabGrid_->isChecked();
            // Only "wenn" can be edited for tables and columns; their "wenn_nicht" stays as
            // loaded.
            t.condition.when = tabWhen_->currentText().toStdString();
            break;
        }
        case ColumnItem: {
            rd::Column& c = tpl_.tables[std::size_t(a)].columns[std::size_t(b)];
            c.title = colTitle_->text().toStdString();
            c.field = colField_->currentText().trimmed().toStdString();
            c.width = colWidth_->value();
            c.align = rd::HAlign(colAlign_->currentIndex());
            c.font = colFont_->currentText().toStdString();
            c.wrap = colWrap_->isChecked();
            c.condition.when = colWhen_->currentText().toStdString();
            break;
        }
        default: return;
    }
    // Only the current item's text is updated. The tree is not rebuilt, so the selection and the
    // focused editor stay as they are.
    if (QTreeWidgetItem* it = tree_->currentItem()) it->setText(0, label(kind, a, b));
    changed();
}

void ReportDesigner::changed() {
    modified_ = true;
    // The " *" in the title marks unsaved changes; save removes it.
    setWindowTitle(QString::fromStdString(schema_.title + " - " + path_ + " *"));
    render();
}

void ReportDesigner::render() {
    measure_ = makeReportMeasureCanvas(tpl_.orientation);
    // The job only measures and collects pages here. The shown code passes no output canvas, and
    // log_ collects the job's messages.
    rd::ReportJob job(tpl_, path_, schema_.title, {nullptr, &log_, measure_.get()});
    // The job is filled with sample data built from the schema, so the preview shows the layout
    // without real data.
    rd::printSamples(job, schema_);
    preview_ = job.pages();
    // There is at least one page, so the page spin box always keeps a valid range. preview_ keeps
    // the pages, and view_ reads them through the pointer it was given.
    const int pages = std::max(1, job.pageCount());
    previewPage_->setMaximum(pages);
    previewPage_->setSuffix(QStringLiteral(" von %1").arg(pages));
    view_->setPages(&preview_, previewPage_->value() - 1);
}

void ReportDesigner::addElement(rd::Element::Kind kind) {
    int a = 0, b = 0;
    const int k = currentKind(&a, &b);
    // A band or one of its elements must be selected; in both cases a is the band index.
    if (k != BandItem && k != ElementItem) {
        prompter_.message("Bitte wählen Sie zuerst ein Band.");
        return;
    }
    auto& elements = tpl_.bands[std::size_t(a)].elements;
    if (elements.size() >= rd::kMaxBandElements) {
        prompter_.message("Ein Band kann höchstens 200 Elemente haben.");
        return;
    }
    rd::Element e;
    e.kind = kind;
    e.width = kind == rd::Element::Text ? 800 : 500;
    e.height = kind == rd::Element::Line ? 0 : 45;
    e.text = kind == rd::Element::Text ? "Neuer Text" : "";
    e.penWidth = kind == rd::Element::Text ? 0 : 3;
    elements.push_back(e);
    buildTree();
    selectElement(a, int(elements.size()) - 1);
    changed();
}

void ReportDesigner::addTable() {
    rd::Table t;
    int n = int(tpl_.tables.size()) + 1;
    while (tpl_.table("Tabelle" + std::to_string(n))) ++n;
    t.name = "Tabelle" + std::to_string(n);
    t.caption = "Neue Tabelle";
    rd::Column c;
    c.title = "Spalte 1";
    c.width = 400;
    t.columns.push_back(c);
    tpl_.tables.push_back(t);
    buildTree();
    selectItem(TableItem, int(tpl_.tables.size()) - 1, 0);
    changed();
}

void ReportDesigner::addColumn() {
    int a = 0, b = 0;
    const int k = currentKind(&a, &b);
    // A table or one of its columns must be selected; in both cases a is the table index.
    if (k != TableItem && k != ColumnItem) {
        prompter_.message("Bitte wählen Sie zuerst eine Tabelle.");
        return;
    }
    auto& cols = tpl_.tables[std::size_t(a)].columns;
    if (cols.size() >= rd::kMaxTableColumns) {
        prompter_.message("Eine Tabelle kann höchstens 50 Spalten haben.");
        return;
    }
    rd::Column c;
    // The title numbers the column by its place, so the fourth column gets "Spalte 4", even if
    // that title is already in use.
    c.title = "Spalte " + std::to_string(cols.size() + 1);
    c.width = 250;
    cols.push_back(c);
    buildTree();
    selectColumn(a, int(cols.size()) - 1);
    changed();
}

void ReportDesigner::removeCurrent() {
    int a = 0, b = 0;
    const int k = currentKind(&a, &b);
    // Only elements, columns and tables can be removed; bands and the tables root return here.
    // After the rebuild no item is selected.
    if (k == ElementItem) {
        auto& v = tpl_.bands[std::size_t(a)].elements;
        v.erase(v.begin() + b);
    } else if (k == ColumnItem) {
        auto& v = tpl_.tables[std::size_t(a)].columns;
        v.erase(v.begin() + b);
    } else if (k == TableItem) {
        tpl_.tables.erase(tpl_.tables.begin() + a);
    } else {
        return;
    }
    buildTree();
    changed();
}

void ReportDesigner::moveCurrent(int delta) {
    int a = 0, b = 0;
    const int k = currentKind(&a, &b);
    // Swaps the item with its neighbour in the direction of delta. At either end of the list
    // nothing moves and false is returned, so the tree and the modified flag stay unchanged.
    auto swapIn = [&](auto& v, int i) {
        const int j = i + delta;
        if (j < 0 || j >= int(v.size())) return false;
        std::swap(v[std::size_t(i)], v[std::size_t(j)]);
        return true;
    };
    bool moved = false;
    if (k == ElementItem) moved = swapIn(tpl_.bands[std::size_t(a)].elements, b);
    else if (k == ColumnItem) moved = swapIn(tpl_.tables[std::size_t(a)].columns, b);
    else if (k == TableItem) moved = swapIn(tpl_.tables, a);
    if (!moved) return;
    buildTree();
    // A table is found by its own index; elements and columns keep their parent index a and move
    // within it.
    if (k == TableItem) selectItem(TableItem, a + delta, 0);
    else selectItem(k, a, b + delta);
    changed();
}

bool ReportDesigner::save() {
    // On failure the template stays marked as modified, and a pending close is stopped.
    if (!rd::writeTemplateFile(tpl_, path_)) {
        prompter_.message("Die Vorlage " + path_ + " konnte nicht gespeichert werden !", MessageKind::Error);
        return false;
    }
    modified_ = false;
    setWindowTitle(QString::fromStdString(schema_.title + " - " + path_));
    return true;
}

void ReportDesigner::closeEvent(QCloseEvent* e) {
    if (modified_) {
        const Answer a = prompter_.askYesNoCancel("Änderungen speichern ?");
        // Cancel, or Yes followed by a failed save, keeps the dialog open. No closes it and drops
        // the changes.
        if (a == Answer::Cancel || (a == Answer::Yes && !save())) {
            e->ignore();
            return;
        }
    }
    e->accept();
}

void runReportDesigner(const rd::JobSchema& schema, const std::string& templatePath, Prompter& prompter,
                       QWidget* parent) {
    // Modal: exec returns when the dialog closes, and the dialog is destroyed at the end of this
    // function.
    ReportDesigner d(schema, templatePath, prompter, parent);
    d.exec();
}

}  // namespace orv::ui
