/*
 * A dialog that edits the ten-row server list, picks a server to connect to and manages dial-up
 * connections. prepare reloads the list and the dial-up entries each time the dialog is shown, and
 * selectRow copies a stored row into the detail widgets. "übernehmen" checks the details with
 * checkServerRow and writes them back into the row. "Verbinden" dials when needed and records
 * choice_ before closing, while "Auflegen" hangs up the listed connections. changed_ marks edits
 * not yet saved and is asked about on every way out. The key panel reads the known-servers file
 * for the selected row and can forget its key.
 */
#include "net/ui/fo_serverliste.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>
#include <utility>

#include "core/files.h"
#include "core/log.h"
#include "core/prompter.h"
#include "core/text.h"
#include "net/server_identity.h"

namespace orv::ui {
namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

bool contains(const std::vector<std::string>& v, const std::string& s) {
    // An empty name never matches, so rows without a dial-up entry never count as up.
    return !s.empty() && std::find(v.begin(), v.end(), s) != v.end();
}

// A stored row's server as the link connects to it; no port: none stored.
std::optional<std::pair<std::string, std::uint16_t>> serverOf(const ServerRow& row) {
    const std::string address = trim(row[kSrvAddress]);
    const std::string port = trim(row[kSrvPort]);
    if (address.empty()) return std::nullopt;
    int value = 0;
    // An empty port means the default port. The guard before each digit keeps value bounded:
    // "70000" reaches 70000 and is then refused by the range test.
    for (char c : port.empty() ? std::string(kDefaultServerPort) : port) {
        if (c < '0' || c > '9' || value > 65535) return std::nullopt;
        value = value * 10 + (c - '0');
    }
    // Port 0 is refused here; the address is passed as stored, and KnownServers lowers it at
    // lookup.
    if (value < 1 || value > 65535) return std::nullopt;
    return std::make_pair(address, static_cast<std::uint16_t>(value));
}

}  // namespace

TFo_Serverliste::TFo_Serverliste(std::string programDir, DialUp& dialUp, Prompter& prompter, ServerListHooks hooks,
                                 QWidget* parent)
    : QDialog(parent), programDir_(std::move(programDir)), dialUp_(dialUp), prompter_(prompter),
      hooks_(std::move(hooks)) {
    setWindowTitle(QStringLiteral(" Serverliste"));
    // Only the first five fields are shown, and cells cannot be edited; editing happens in the
    // detail fields below.
    table_ = new QTableWidget(kServerRows, 5, this);
    table_->setHorizontalHeaderLabels({QStringLiteral("      Standort"), QStringLiteral("  Verb.-Typ"),
                                       QStringLiteral("      Externe DFÜ-Verbindung"),
                                       QStringLiteral("       IP-Adresse"), QStringLiteral("     TCP-Port")});
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->verticalHeader()->setDefaultSectionSize(20);
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->setColumnWidth(0, 150);
    table_->setColumnWidth(1, 80);
    table_->setColumnWidth(2, 200);
    table_->setColumnWidth(3, 130);
    table_->setMinimumHeight(20 * kServerRows + 30);
    table_->setMinimumWidth(150 + 80 + 200 + 130 + 100 + 30);

    site_ = new QLineEdit(this);
    type_ = new QComboBox(this);
    type_->addItems({QStringLiteral("lokal"), QStringLiteral("extern")});
    entry_ = new QComboBox(this);
    address_ = new QComboBox(this);
    address_->setEditable(true);
    // Fixed choices offered in the editable address box.
    address_->addItems({QStringLiteral("localhost"), QStringLiteral("10.0.0.5")});
    port_ = new QLineEdit(QStringLiteral("28160"), this);
    port_->setMaximumWidth(80);

    auto* details = new QFormLayout;
    details->addRow(QStringLiteral("&Standort"), site_);
    details->addRow(QStringLiteral("&Verbindungstyp"), type_);
    details->addRow(QStringLiteral("E&xterne DFÜ-Verbindung"), entry_);
    auto* serverBox = new QGroupBox(QStringLiteral("Serverdaten"), this);
    auto* sf = new QFormLayout(serverBox);
    sf->addRow(QStringLiteral("&IP"), address_);
    sf->addRow(QStringLiteral("P&ort"), port_);
    fingerprint_ = new QLabel(serverBox);
    fingerprint_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    forgetKey_ = new QPushButton(QStringLiteral("Schlüssel ver&gessen"), serverBox);
    auto* keyRow = new QHBoxLayout;
    keyRow->addWidget(fingerprint_, 1);
    keyRow->addWidget(forgetKey_);
    sf->addRow(QStringLiteral("Fingerabdruck"), keyRow);

    credentials_ = new QCheckBox(QStringLiteral("mit eingestellten Anmeldedaten"), this);
    credentialPanel_ = new QWidget(this);
    user_ = new QLineEdit(credentialPanel_);
    password_ = new QLineEdit(credentialPanel_);
    password_->setEchoMode(QLineEdit::Password);
    phone_ = new QLineEdit(credentialPanel_);
    auto* cf = new QFormLayout(credentialPanel_);
    cf->setContentsMargins(0, 0, 0, 0);
    cf->addRow(QStringLiteral("Anmelden als"), user_);
    cf->addRow(QStringLiteral("Kennwort"), password_);
    cf->addRow(QStringLiteral("Telefon"), phone_);
    // The credential fields stay hidden until the checkbox is ticked (see the toggled connection
    // below).
    credentialPanel_->hide();

    auto* activeBox = new QGroupBox(QStringLiteral("Aktuelle DFÜ-Verbindungen"), this);
    active_ = new QListWidget(activeBox);
    active_->setMaximumHeight(70);
    status1_ = new QLabel(QStringLiteral("Keine Verbindung"), activeBox);
    status2_ = new QLabel(QStringLiteral("Beendet."), activeBox);
    status2_->setWordWrap(true);
    auto* al = new QVBoxLayout(activeBox);
    al->addWidget(active_);
    al->addWidget(status1_);
    al->addWidget(status2_);

    auto* take = new QPushButton(QStringLiteral("In die Liste &übernehmen"), this);
    auto* remove = new QPushButton(QStringLiteral("Eintrag &löschen"), this);
    auto* save = new QPushButton(QStringLiteral("Spei&chern"), this);
    auto* connectButton = new QPushButton(QStringLiteral("Ver&binden"), this);
    hangUp_ = new QPushButton(QStringLiteral("&Auflegen"), this);
    // refreshActive enables it once a listed dial-up connection is up.
    hangUp_->setEnabled(false);

    auto* left = new QVBoxLayout;
    left->addLayout(details);
    left->addWidget(serverBox);
    left->addWidget(credentials_);
    left->addWidget(credentialPanel_);
    left->addStretch();
    auto* right = new QVBoxLayout;
    right->addWidget(activeBox);
    right->addStretch();
    auto* middle = new QHBoxLayout;
    middle->addLayout(left, 3);
    middle->addLayout(right, 2);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {take, remove, save}) buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(connectButton);
    buttons->addWidget(hangUp_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(table_);
    layout->addLayout(middle);
    layout->addLayout(buttons);

    connect(table_, &QTableWidget::cellClicked, this, [this](int r, int) { selectRow(r); });
    connect(credentials_, &QCheckBox::toggled, credentialPanel_, &QWidget::setVisible);
    // textEdited fires only on user input, not on setText, so showing the mask in selectRow does
    // not mark the password as edited.
    connect(password_, &QLineEdit::textEdited, this, [this] { passwordEdited_ = true; });
    connect(take, &QPushButton::clicked, this, [this] { uebernehmen(); });
    connect(remove, &QPushButton::clicked, this, [this] { loeschen(); });
    connect(save, &QPushButton::clicked, this, [this] { speichern(); });
    connect(connectButton, &QPushButton::clicked, this, [this] { verbinden(); });
    connect(hangUp_, &QPushButton::clicked, this, [this] { auflegen(); });
    connect(forgetKey_, &QPushButton::clicked, this, [this] { schluesselVergessen(); });
}

std::string TFo_Serverliste::listPath() const { return joinPath(programDir_, kServerListFile); }

void TFo_Serverliste::prepare() {
    guarded("TFo_Serverliste.FormShow", [&] {
        changed_ = false;
        // List and choice are reset each time the dialog is shown, so nothing carries over from an
        // earlier showing.
        choice_ = {};
        type_->setCurrentIndex(0);
        entry_->clear();
        // The empty first item stands for "no dial-up entry" and is what an unknown stored entry
        // falls back to.
        entry_->addItem(QString());
        for (const auto& e : dialUp_.entries()) entry_->addItem(q(e));
        // The list is reset before loading, so a failed load shows ten empty rows.
        list_ = ServerList{};
        list_.load(listPath(), &prompter_);
        showList();
        refreshActive();
        selectRow(0);
    });
}

void TFo_Serverliste::refreshActive() {
    activeNames_ = dialUp_.active();
    active_->clear();
    for (const auto& n : activeNames_) active_->addItem(q(n));
    // "Auflegen" belongs to every listed connection that is up, whoever dialled it.
    bool listedUp = false;
    // Each row's dial-up entry is checked against the active connections; one match is enough to
    // enable hang-up.
    for (int r = 0; r < kServerRows; ++r) listedUp = listedUp || contains(activeNames_, list_.row(r)[kSrvDialEntry]);
    hangUp_->setEnabled(listedUp);
}

void TFo_Serverliste::showList() {
    for (int r = 0; r < kServerRows; ++r) {
        const ServerRow row = list_.row(r);
        // New items are created each time, replacing the old ones.
        for (int c = 0; c < 5; ++c) table_->setItem(r, c, new QTableWidgetItem(q(row[static_cast<std::size_t>(c)])));
    }
}

void TFo_Serverliste::selectRow(int row) {
    if (row < 0 || row >= kServerRows) return;
    row_ = row;
    table_->selectRow(row);
    const ServerRow r = list_.row(row);
    site_->setText(q(r[kSrvSite]));
    type_->setCurrentIndex(r[kSrvType] == "extern" ? 1 : 0);
    int e = entry_->findText(q(r[kSrvDialEntry]));
    if (e < 0 && !r[kSrvDialEntry].empty()) {
        // An entry the system no longer has stays visible as stored.
        entry_->addItem(q(r[kSrvDialEntry]));
        e = entry_->count() - 1;
    }
    // With no stored entry, e is -1 and the empty first item is chosen.
    entry_->setCurrentIndex(std::max(e, 0));
    address_->setEditText(r[kSrvAddress].empty() ? QStringLiteral("localhost") : q(r[kSrvAddress]));
    port_->setText(r[kSrvPort].empty() ? QStringLiteral("28160") : q(r[kSrvPort]));
    user_->setText(q(r[kSrvUser]));
    password_->setText(q(maskedPassword(r[kSrvPassword])));
    phone_->setText(q(r[kSrvPhone]));
    // Reset after the mask is shown, so only typing afterwards counts as an edit.
    passwordEdited_ = false;
    showKey();
}

void TFo_Serverliste::showKey() {
    // The key shown belongs to the stored row, not to the detail fields, until the details are
    // taken into the list.
    const auto server = serverOf(list_.row(row_));
    const auto key = server ? KnownServers::load(joinPath(programDir_, kKnownServersFile))
                                  .fingerprint(server->first, server->second)
                            : std::nullopt;
    fingerprint_->setText(key ? q(*key) : QStringLiteral("(kein Schlüssel gespeichert)"));
    forgetKey_->setEnabled(key.has_value());
}

void TFo_Serverliste::schluesselVergessen() {
    guarded("TFo_Serverliste.SchluesselVergessen", [&] {
        const auto server = serverOf(list_.row(row_));
        if (!server) return;
        const std::string path = joinPath(programDir_, kKnownServersFile);
        // The file is reloaded right before removing the key, so keys pinned since the dialog
        // opened are kept when it is saved back.
        KnownServers known = KnownServers::load(path);
        const auto key = known.fingerprint(server->first, server->second);
        if (!key) return;
        if (!prompter_.askYesNo("Den gespeicherten Schlüssel des Servers " + server->first + " (Port " +
                                std::to_string(server->second) + ") vergessen ?\r\n" + *key +
                                "\r\nBeim nächsten Verbinden wird der Fingerabdruck des Servers neu erfragt."))
            return;
        known.forget(server->first, server->second);
        std::string error;
        if (!known.save(path, &error))
            prompter_.message("Fehler beim Schreiben von " + path + " : " + error, MessageKind::Error);
        else
            messageLog().timestamped("Schlüssel des Servers " + server->first + " (Port " +
                                     std::to_string(server->second) + ") vergessen : " + *key);
        // Refreshed in every case, so the label shows what the file now holds.
        showKey();
    });
}

int TFo_Serverliste::currentRow() const { return row_; }

ServerRowInput TFo_Serverliste::detailInput() const {
    ServerRowInput in;
    in.fields[kSrvSite] = site_->text().toStdString();
    in.fields[kSrvType] = type_->currentText().toStdString();
    in.fields[kSrvDialEntry] = entry_->currentText().toStdString();
    in.fields[kSrvAddress] = address_->currentText().toStdString();
    in.fields[kSrvPort] = port_->text().toStdString();
    in.fields[kSrvUser] = user_->text().toStdString();
    // Holds the mask unless the user typed; checkServerRow then keeps the stored password.
    in.fields[kSrvPassword] = password_->text().toStdString();
    in.fields[kSrvPhone] = phone_->text().toStdString();
    in.passwordEdited = passwordEdited_;
    return in;
}

void TFo_Serverliste::uebernehmen() {
    const ServerRowInput in = detailInput();
    const ServerRowCheck check = checkServerRow(in, list_.row(row_));
    if (!check.ok) {
        prompter_.message(check.message, MessageKind::Warning);
        return;
    }
    list_.setRow(row_, check.row);
    changed_ = true;
    showList();
    // Moves on to the next row, staying on the last row: row 9 stays 9.
    selectRow(std::min(row_ + 1, kServerRows - 1));
}

void TFo_Serverliste::loeschen() {
    list_.clearRow(row_);
    changed_ = true;
    showList();
    selectRow(row_);
}

void TFo_Serverliste::speichern() {
    // changed_ stays set when saving fails, so the question comes again on leaving.
    if (list_.save(listPath(), &prompter_)) changed_ = false;
}

void TFo_Serverliste::verbinden() {
    guarded("TFo_Serverliste.Verbinden", [&] {
        const ServerRow row = list_.row(row_);
        const ServerRowInput in = detailInput();
        // A local row connects to the stored address and port, not to what the detail fields hold.
        if (row[kSrvType] != "extern") {
            choice_ = {row[kSrvAddress], row[kSrvPort]};
            refreshActive();
            prompter_.message(activeNames_.empty() ? "Verbindung im lokalen Netzwerk gewählt."
                                                   : "     Verbindung im lokalen Netzwerk gewählt.\r\n"
                                                     "Vergessen Sie nicht, die Modemverbindung zu beenden !");
            return;
        }
        const NewServerChoice detail{trim(in.fields[kSrvAddress]), trim(in.fields[kSrvPort])};
        if (!dialUp_.available()) {
            prompter_.message(kDialUpUnavailable, MessageKind::Warning);
            // Without dial-up support the extern server is still chosen, on the assumption that a
            // line is already there.
            choice_ = detail;
            return;
        }
        const std::string entry = in.fields[kSrvDialEntry];
        refreshActive();
        // An entry that is already up is not dialled again; the server is chosen directly.
        if (contains(activeNames_, entry)) {
            choice_ = detail;
            hangUp_->setEnabled(true);
            return;
        }
        if (credentials_->isChecked())
            prompter_.message("Die Anmeldedaten bleiben nur in der Serverliste. Benutzername, Kennwort und "
                              "Rufnummer der Verbindung verwaltet der NetworkManager.");
        status1_->setText(QStringLiteral("Wählt....."));
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const DialResult r = dialUp_.dial(entry);
        QApplication::restoreOverrideCursor();
        // On a failed dial choice_ stays empty, and the dialog still closes below.
        if (!r.ok) {
            status2_->setText(q(r.error));
            status1_->setText(QStringLiteral("Fehler."));
            prompter_.message("    Fehler beim Verbinden !\r\n     Modem eingeschaltet ?\r\nBenutzername/Kennwort korrekt ?",
                              MessageKind::Error);
            return;
        }
        status1_->setText(QStringLiteral("Verbunden"));
        status2_->setText(QStringLiteral("OK"));
        choice_ = detail;
        hangUp_->setEnabled(true);
        prompter_.message("Per Modem mit dem externen Netzwerk verbunden.");
    });
    // "Verbinden" closes the dialog: rows taken into the list are not dropped
    // without the question of every other way out.
    askToSave();
    QDialog::accept();
}

void TFo_Serverliste::auflegen() {
    guarded("TFo_Serverliste.Auflegen", [&] {
        refreshActive();
        std::vector<std::string> listedUp;
        // Without the hook the current server is empty, so no row can match it.
        const std::string current = hooks_.currentServer ? hooks_.currentServer() : std::string();
        bool released = false;
        for (int r = 0; r < kServerRows; ++r) {
            const ServerRow row = list_.row(r);
            if (!contains(activeNames_, row[kSrvDialEntry])) continue;
            // Several rows may share one dial-up entry; each entry is hung up once.
            if (!contains(listedUp, row[kSrvDialEntry])) listedUp.push_back(row[kSrvDialEntry]);
            // The release hook runs at most once, and before any line is hung up.
            if (!released && row[kSrvAddress] == current && hooks_.releaseServer) {
                hooks_.releaseServer();
                released = true;
            }
        }
        hangUp_->setEnabled(false);
        status2_->setText(QStringLiteral("Verbindung wird beendet...."));
        std::string failure;
        for (const auto& name : listedUp) {
            const DialResult r = dialUp_.hangUp(name);
            // Errors of all entries are collected, one per line.
            if (!r.ok) failure += (failure.empty() ? "" : "\n") + r.error;
        }
        if (!failure.empty()) {
            // Still up: the button stays for another try.
            status2_->setText(q(failure));
            hangUp_->setEnabled(true);
            return;
        }
        status2_->setText(QStringLiteral("Verbindung beendet."));
        status1_->clear();
        refreshActive();
    });
}

void TFo_Serverliste::askToSave() {
    if (changed_ && prompter_.askYesNo("Änderungen speichern ?")) speichern();
    // Cleared even when the answer is no, so the same edits are not asked about twice.
    changed_ = false;
}

void TFo_Serverliste::reject() {
    askToSave();
    QDialog::reject();
}

void TFo_Serverliste::closeEvent(QCloseEvent* event) {
    // The close is ignored and routed through reject, so closing the window asks the same question
    // as cancelling.
    event->ignore();
    reject();
}

}  // namespace orv::ui
