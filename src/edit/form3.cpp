#include "edit/form3.h"

Form3 &Form3::instance()
{
    static auto *form = new Form3;
    return *form;
}

Form3::Form3()
{
    Mform = new QMenu("Menü", this);
    Mvor = item("Bild &vergrößern");
    Mfrei = item("Bild &freigeben", false);
    Msperr = item("Bild &sperren");
    Minf = item("Datei-&Info");
    Mdate = item("&Datum ändern");
    MbearMenu = Mform->addMenu("Bild &bearbeiten");
    Mbear = MbearMenu->menuAction();
    Mauf = MbearMenu->addAction("Programm starten");
    Mauf->setEnabled(false);
    Mprog = MbearMenu->addAction("Programm auswählen");
    // A disabled line of hyphens, not a separator.
    Line1 = item(QString(36, '-'), false);
    Munt = item("&Titel / Pause / n.Effekt / Musik");
    Mopt = item("Bild-&Einstellungen anzeigen");
    Mdel = item("Bild &löschen");
    Msav = item("Änderungen speichern", false);
    Line2 = Mform->addSeparator();
    Mmusi = item("Musik bearbeiten", false);
    Mmin = item("Minibilder speichern");
    MminL = item("Minibilder löschen");
    Line3 = Mform->addSeparator();
    Mab = item("B&eenden (zurück)");
    Mform->setDefaultAction(Mab);
}

QAction *Form3::item(const QString &caption, bool enabled)
{
    QAction *action = Mform->addAction(caption);
    action->setEnabled(enabled);
    return action;
}

QAction *Form3::action(MenuItem item) const
{
    switch (item) {
    case MenuItem::Mvor:
        return Mvor;
    case MenuItem::Mfrei:
        return Mfrei;
    case MenuItem::Msperr:
        return Msperr;
    case MenuItem::Minf:
        return Minf;
    case MenuItem::Mdate:
        return Mdate;
    case MenuItem::Mbear:
        return Mbear;
    case MenuItem::Mauf:
        return Mauf;
    case MenuItem::Line1:
        return Line1;
    case MenuItem::Munt:
        return Munt;
    case MenuItem::Mopt:
        return Mopt;
    case MenuItem::Mdel:
        return Mdel;
    case MenuItem::Msav:
        return Msav;
    case MenuItem::Mmusi:
        return Mmusi;
    case MenuItem::Mmin:
        return Mmin;
    case MenuItem::MminL:
        return MminL;
    case MenuItem::Mab:
        return Mab;
    }
    return nullptr;
}

void Form3::applyMenuPlan(const MenuPlan &plan)
{
    for (const MenuSetting &setting : plan.visible)
        action(setting.item)->setVisible(setting.on);
    for (const MenuSetting &setting : plan.enabled)
        action(setting.item)->setEnabled(setting.on);
}

void Form3::PopupMenu(const QPoint &globalPosition)
{
    Mform->popup(globalPosition);
}
