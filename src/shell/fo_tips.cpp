/*
 * Shows fixed first-start hints as rich text, with a check box that decides whether they appear
 * again. However the dialog closes, the done() override stores the negated state of the check box
 * through setTips and then lets the base class close it. "OK", Escape and the frame button
 * therefore all save the choice.
 */
#include "shell/fo_tips.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/config.h"

namespace orv::ui {

TFo_Tips::TFo_Tips(ProgramConfig& config, QWidget* parent) : QDialog(parent), config_(config) {
    setWindowTitle(QStringLiteral("Wichtige Tips zum ersten Start !"));
    auto* text = new QLabel(this);
    text->setWordWrap(true);
    // Rich text, so the bold headings, line breaks and italics in the markup are rendered.
    text->setTextFormat(Qt::RichText);
    text->setText(QStringLiteral(
        "<p><b>Fenstergröße</b><br>Ziehen Sie das Hauptfenster auf die Größe, die Ihnen zusagt. "
        "ORVENTIX merkt sich Größe und Lage jedes Fensters beim Schließen und stellt sie beim "
        "nächsten Start wieder her.</p>"
        "<p><b>Farben und Schrift</b><br>Unter <i>Einstellungen</i> wählen Sie die Farben des "
        "Hauptfensters und der beiden Blöcke der Tagebuchliste. Schriftart und -größe stehen in "
        "der Datei ORVENTIX.INI (Seite <i>Systemparameter</i>).</p>"
        "<p><b>Passwort ändern</b><br>Ändern Sie beim ersten Start Ihr Passwort "
        "(<i>Einstellungen / Passwort ändern</i>). Erst danach sind Ihre Eingaben vor fremdem "
        "Zugriff geschützt.</p>"
        "<p><b>Speichern</b><br>Eingegebene Werte werden mit <i>Speichern</i> oder beim Wechsel des "
        "Tages gesichert; vor dem Beenden fragt ORVENTIX nach ungesicherten Änderungen.</p>"));
    genug_ = new QCheckBox(QStringLiteral("  Es reicht jetzt ! Diese Meldung nicht mehr anzeigen."), this);
    ok_ = new QPushButton(QStringLiteral("OK"), this);
    // The default button, so Enter closes the dialog as "OK".
    ok_->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(genug_);
    buttons->addStretch();
    buttons->addWidget(ok_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addLayout(buttons);
    setMinimumWidth(520);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
}

void TFo_Tips::done(int r) {
    // Every way of closing writes the choice, the frame button included.
    config_.setTips(!genug_->isChecked());
    // The choice is stored first; the base class then sets the result code and closes the dialog.
    QDialog::done(r);
}

}  // namespace orv::ui
