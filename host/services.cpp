// The host's system services: this host resolves file names to themselves.
#include "LvHost.h"

void CLvSystemServices::reservedSlot1() {}
void CLvSystemServices::reservedSlot2() {}
void CLvSystemServices::reservedSlot3() {}
void CLvSystemServices::reservedSlot4() {}

CLvString CLvSystemServices::findFile(const CLvString &fileName, int, void *, int)
{
    return fileName;
}

namespace {

class SystemServices final : public CLvSystemServices
{
};

} // namespace

CLvSystemServices *GetLvSystemServices()
{
    static SystemServices services;
    return &services;
}
