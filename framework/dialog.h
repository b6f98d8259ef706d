// A dialog built from a template of the resource script, run modally or shown for tests. The
// dialog is its own Qt window; its table's rows are bound to the controls when it is made.
#pragma once

#include "cmdtarget.h"
#include "dataexchange.h"
#include "wnd.h"

#include <QDialog>
#include <QSize>

#include <cstdint>
#include <map>
#include <memory>

class DynamicLayout;
class QShortcut;
struct ControlTemplate;
struct DialogTemplate;
struct MenuTemplate;
class QMenuBar;

class CDialog : public QDialog, public CWnd {
public:
    explicit CDialog(int templateId, CWnd* parent = nullptr);
    ~CDialog() override;

    // Builds the window, runs it until EndDialog and destroys it; returns EndDialog's result,
    // or -1 when the template is missing.
    virtual int DoModal();
    // Shows the window as modal to the user as DoModal does, but returns at once instead of
    // running a loop of its own; the window is destroyed once EndDialog has ended it, the
    // object stays the caller's. false when the template is missing.
    bool OpenModal();
    // Builds the window from its template and initialises it, without showing it or waiting.
    // Throws MissingControl when DoDataExchange binds a control the template lacks.
    bool Create();
    void EndDialog(int result);
    bool UpdateData(bool saveAndValidate = true);

    virtual bool OnInitDialog();

    const MessageMap* GetMessageMap() const override { return ThisMessageMap(); }
    static const MessageMap* ThisMessageMap();

    // What the framework does with a system command nobody else took.
    void OnSysCommand(int id, std::intptr_t param);
    void OnPaint() {}

    // Runs the handlers the table bound, as the system menu, a button or the minimised
    // window's drag would; false when the table has no row for it.
    bool SendSysCommand(int id, std::intptr_t param = 0);
    bool SendCommand(int id);
    bool SendQueryDragIcon(QIcon& icon);

    // Opens the window's system menu at a screen position.
    void TrackSystemMenu(const QPoint& globalPosition);
    // Converts dialog units of this dialog's font to pixels.
    QRect MapDialogRect(const QRect& units) const;

    // The window's menu bar, from the template's menu resource; null when it names none.
    QMenuBar* GetMenuBar() const { return m_menuBar; }
    // The menu bar's item for a command, or null.
    QAction* GetMenuItem(int id) const;
    // The area under the menu bar that holds the template's controls, in their template places.
    QWidget* ClientArea() const { return m_client; }

protected:
    virtual void DoDataExchange(CDataExchange* pDX);
    virtual void OnOK();
    virtual void OnCancel();

    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Tab moves the focus out of multi-line panes; Ctrl+Tab types a tab there instead.

private:
    // Makes the template's controls, chains their tab order and names each field by its label.
    void BuildControls(const DialogTemplate& dialogTemplate);
    // The widget for one control, owned by the client area.
    QWidget* CreateControl(const ControlTemplate& control);
    // Connects every command row to its control or menu item, or to an action of the dialog's own
    // when the template has neither (Esc's IDCANCEL).
    void BindCommands();
    // Its items send their commands as the buttons do, once BindCommands has connected them.
    void BuildMenuBar(const MenuTemplate& menu);
    void AddStandardSystemMenu();
    void UpdateSystemMenu();
    void DestroyWindow();
    void OnWindowStateChanged();
    void OnWindowResized();
    // Without a sizing frame the window keeps the template's size.
    void KeepTemplateSize();
    // With one it opens at the template size, or at the largest size its screen has room for,
    // and its anchored controls follow the frame.
    void MakeSizable(const DialogTemplate& dialogTemplate);
    // The window this dialog opens over, if any.
    QWidget* Owner() const;
    // Centres the window over its owner, on the owner's screen.
    void PlaceOverOwner();

    int m_templateId;
    CWnd* m_parent;
    unsigned m_styles = 0;
    int m_baseUnitX = 0;
    int m_baseUnitY = 0;
    // The window's size at the template size, the menu bar included.
    QSize m_normalSize;
    int m_menuHeight = 0;
    QWidget* m_client = nullptr;   // owned by the window
    QMenuBar* m_menuBar = nullptr; // owned by the window
    std::unique_ptr<DynamicLayout> m_layout;
    MessageBinding m_messages;
    // Commands without a control, owned by the window.
    std::map<int, QAction*> m_commandActions;
    QShortcut* m_systemMenuKey = nullptr;
};
