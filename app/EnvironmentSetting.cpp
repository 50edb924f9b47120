// "Environment Setting": the Environment dialog over the main window's start options. Its
// changes take effect at the next start; option.dat is written at close.
#include "app/EnvironmentDialog.h"
#include "app/MainWindow.h"

void CVTN::OpenEnvironmentDialog() {
    CEnvironmentDlg dialog(nullptr, m_options);
    dialog.DoModal();
}
