// Dialog data exchange: DoDataExchange binds typed pointers to a dialog's controls, once each
// time the dialog is made, so that code never looks a control up by its number again.
#pragma once

#include "wnd.h"

#include <QWidget>

#include <stdexcept>
#include <string>

class CDataExchange {
public:
    CDataExchange(CWnd* dialog, bool saveAndValidate)
        : m_pDlgWnd(dialog), m_bSaveAndValidate(saveAndValidate) {}

    CWnd* m_pDlgWnd;
    // False while the dialog is being made, true when its data is read back.
    bool m_bSaveAndValidate;
};

// A dialog whose template lacks a control its code binds cannot work: making it fails at once.
class MissingControl : public std::logic_error {
public:
    MissingControl(int id, const char* className)
        : std::logic_error("dialog has no control " + std::to_string(id) + " of class " +
                           className),
          m_id(id) {}
    int Id() const { return m_id; }

private:
    int m_id;
};

// Points control at the dialog's control of that number; throws MissingControl when there is
// none, or when it is not a Control.
template <typename Control> void DDX_Control(CDataExchange* dx, int id, Control*& control) {
    control = qobject_cast<Control*>(dx->m_pDlgWnd->GetDlgItem(id));
    if (control == nullptr) {
        throw MissingControl(id, Control::staticMetaObject.className());
    }
}
