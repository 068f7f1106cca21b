// The application error dialog: every exception no code handles ends here. A database error shows a plain
// sentence for the engine's common constraint violations and keeps the ODBC details behind a button.
#pragma once

#include "platform/forms/Forms.h"

#include <string>

class EODBC;
class TButton;
class TImage;
class TMemo;
class TPanel;
class TStaticText;

class TMExceptionHandler : public TForm {
    TL_CLASS(TMExceptionHandler, TForm)
    explicit TMExceptionHandler(TComponent* owner);

    // Shows the dialog modally for one exception.
    void HandleException(TObject* sender, Exception* e);
    // The text shown for a database error; needs no dialog.
    static std::string FriendlyODBCMessage(EODBC& error);
    // None, or pnlODBC while the current error has details.
    TPanel* GetDetailsPanel() const { return detailsPanel_; }

    TPanel* pnlSimple = nullptr;
    TMemo* memSimple = nullptr;
    TImage* imgSimple = nullptr;
    TButton* btnDetails = nullptr;
    TPanel* pnlODBC = nullptr;
    TStaticText* sttODBCException = nullptr;
    TStaticText* sttODBCOwner = nullptr;
    TStaticText* sttODBCState = nullptr;
    TStaticText* sttODBCNative = nullptr;
    TStaticText* sttODBCReturnCode = nullptr;
    TMemo* memODBCMessage = nullptr;
    TButton* btnOk = nullptr;

private:
    // Stacks the visible panels and puts OK below them.
    void ArrangePanels();
    void btnDetailsClick(TObject* sender);

    TPanel* detailsPanel_ = nullptr;
};

// The one dialog, made once the application object exists and freed before it goes.
extern TMExceptionHandler* MExceptionHandler;
void CreateExceptionHandler();
void FreeExceptionHandler();
// Points the application's exception event at the dialog, when there is one.
void InstallExceptionHandler();
