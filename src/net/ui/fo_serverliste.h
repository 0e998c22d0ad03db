#pragma once
// " Serverliste" (TFo_Serverliste): the sites of SERVERS.BDV, dial-up
// connections through the DialUp seam, and the choice of the next server.
// The selected server's pinned key (BEKANNTE_SERVER.TXT) is shown and can be
// forgotten, so a key the operator renewed is asked about again.
#include <QDialog>
#include <functional>
#include <string>

#include "net/dialup.h"
#include "net/server_list.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;
class QWidget;

namespace orv {
class Prompter;
}

namespace orv::ui {

// The dialog's result: address and port, both empty when nothing was chosen.
struct NewServerChoice {
    std::string address;
    std::string port;
    bool empty() const { return address.empty() && port.empty(); }
};

struct ServerListHooks {
    // The address of the server the client talks to now.
    std::function<std::string()> currentServer;
    // Before a dial-up connection to the current server goes down: save the
    // plant settings (when logged in) and close the connection.
    std::function<void()> releaseServer;
};

class TFo_Serverliste : public QDialog {
public:
    TFo_Serverliste(std::string programDir, DialUp& dialUp, Prompter& prompter, ServerListHooks hooks = {},
                    QWidget* parent = nullptr);

    // Loads the list and the dial-up state; shows the first row.
    void prepare();
    const NewServerChoice& choice() const { return choice_; }

    void selectRow(int row);
    void uebernehmen();   // "In die Liste übernehmen"
    void loeschen();      // "Eintrag löschen"
    void speichern();     // "Speichern"
    void verbinden();     // "Verbinden" (closes the dialog)
    void auflegen();      // "Auflegen"
    void schluesselVergessen();  // "Schlüssel vergessen": the selected server's pinned key
    void reject() override;  // Escape and the frame button: the save question

    QTableWidget* table() const { return table_; }
    QLineEdit* siteEdit() const { return site_; }
    QComboBox* typeBox() const { return type_; }
    QComboBox* dialEntryBox() const { return entry_; }
    QComboBox* addressBox() const { return address_; }
    QLineEdit* portEdit() const { return port_; }
    QLineEdit* userEdit() const { return user_; }
    QLineEdit* passwordEdit() const { return password_; }
    QLineEdit* phoneEdit() const { return phone_; }
    QCheckBox* credentialsBox() const { return credentials_; }
    QListWidget* activeList() const { return active_; }
    QLabel* status1() const { return status1_; }
    QLabel* status2() const { return status2_; }
    QPushButton* auflegenButton() const { return hangUp_; }
    QLabel* fingerprintLabel() const { return fingerprint_; }
    QPushButton* forgetKeyButton() const { return forgetKey_; }
    const ServerList& list() const { return list_; }
    std::string listPath() const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void showList();
    // Closing: unsaved rows ask "Änderungen speichern ?".
    void askToSave();
    void refreshActive();
    ServerRowInput detailInput() const;
    int currentRow() const;
    // The selected row's stored server: its pinned key shown, "Schlüssel vergessen" offered.
    void showKey();

    std::string programDir_;
    DialUp& dialUp_;
    Prompter& prompter_;
    ServerListHooks hooks_;
    ServerList list_;
    NewServerChoice choice_;
    std::vector<std::string> activeNames_;
    bool changed_ = false;
    bool passwordEdited_ = false;
    int row_ = 0;

    QTableWidget* table_;
    QLineEdit* site_;
    QComboBox* type_;
    QComboBox* entry_;
    QComboBox* address_;
    QLineEdit* port_;
    QCheckBox* credentials_;
    QWidget* credentialPanel_;
    QLineEdit* user_;
    QLineEdit* password_;
    QLineEdit* phone_;
    QListWidget* active_;
    QLabel* status1_;
    QLabel* status2_;
    QPushButton* hangUp_;
    QLabel* fingerprint_;
    QPushButton* forgetKey_;
};

}  // namespace orv::ui
