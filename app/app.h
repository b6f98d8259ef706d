// The application: sets up, then runs the main window modally until it closes.
#pragma once

#include "winapp.h"

class CQuorvinApp : public CWinAppEx {
public:
    CQuorvinApp();
    ~CQuorvinApp() override;

    const MessageMap* GetMessageMap() const override { return ThisMessageMap(); }
    static const MessageMap* ThisMessageMap();

    bool InitInstance() override;
};
