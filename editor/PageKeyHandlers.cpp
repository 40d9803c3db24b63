// Key presses from the page go where each platform's editor sends them.
#include "editor/PageKeys.h"
#include "plugin/VardekTolvanic.h"

bool VardekTolvanic::OnPageKeyDown(const IKeyPress& key)
{
    return PassPageKeyDown(key.VK);
}

bool VardekTolvanic::OnPageKeyUp(const IKeyPress& key)
{
    return PassPageKeyUp(key.VK);
}
