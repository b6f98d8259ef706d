// A fixture with the main window created, shown and active, and every message box recorded
// (its text in messages) instead of shown.
#pragma once

#include "menu.h"
#include "messagebox.h"
#include "quorvindlg.h"
#include "withresources.h"

#include <QAction>
#include <QMenu>
#include <QTest>
#include <QVariant>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

class ShownWindowTest : public WithQuorvinResources, public ::testing::Test {
protected:
    void SetUp() override {
        AfxSetMessageBoxHook([this](const MessageBoxRequest& request) {
            messages.push_back(request.text);
            return 1;
        });
        ASSERT_TRUE(dialog.Create());
        // Active, not only exposed, so that the focus and keys go where a user's would.
        dialog.Widget()->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.Widget()));
    }

    void TearDown() override { AfxSetMessageBoxHook({}); }

    // The window menu's item for the command, or null.
    QAction* MenuItem(int command) {
        for (QAction* action : dialog.GetSystemMenu(false)->Menu()->actions()) {
            if (action->data().toInt() == command) {
                return action;
            }
        }
        return nullptr;
    }

    CQuorvinDlg dialog;
    std::vector<std::string> messages;
};
