// The commands of the popup menus' items.
#include "app/mainwindow/main_window.h"

int32_t rg_ZhuChuangKouLei::OnMenuCommand(int32_t)
{
    // The note tools fill in what each item does.
    return 0;
}
