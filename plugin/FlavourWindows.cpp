// What only the Windows (AAX) deliverable of the plug-in has.
#include "plugin/FlavourIdentity.h"
#include "plugin/VardekTolvanic.h"

const char* BundleIdentifier()
{
    return "";
}

const char* AppGroupIdentifier()
{
    return "";
}

IPlugAAXView_Interface* VardekTolvanic::GetViewInterface()
{
    return &aaxViewInterface;
}
