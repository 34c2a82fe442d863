/* A stand-in for the cfgmgr32.dll of the test guest's wine, loaded only by the
 * Windows programs under test there (a DLL override), never shipped.
 *
 * hidapi finds HID devices through three configuration-manager calls that every
 * Windows since 8 has, but that this wine lacks (the interface property) or only
 * stubs (the interface list). They are answered here over the older SetupAPI
 * calls, which wine does implement; every other export forwards to wine's own
 * setupapi.dll, where wine's cfgmgr32 forwards them too (cfgmgr32.def). */
#include <windows.h>
#include <setupapi.h>
#include <devpropdef.h>

#include <stdlib.h>
#include <string.h>
#include <wchar.h>

typedef DWORD CONFIGRET;
#define CR_SUCCESS 0x00u
#define CR_OUT_OF_MEMORY 0x02u
#define CR_INVALID_POINTER 0x03u
#define CR_INVALID_FLAG 0x04u
#define CR_BUFFER_SMALL 0x1Au
#define CR_NO_SUCH_VALUE 0x25u
#define CR_NO_SUCH_DEVICE_INTERFACE 0x37u
#define LIST_ALL_DEVICES 0x01u

static const DEVPROPKEY kInstanceId = {
    {0x78c34fc8, 0x104a, 0x4aca, {0x9e, 0xa4, 0x52, 0x4d, 0x52, 0x99, 0x6e, 0x57}}, 256};

/* The detail of one interface of a set: its device path, and its device when
 * `device` is given. Freed by the caller; NULL when it cannot be had. */
static SP_DEVICE_INTERFACE_DETAIL_DATA_W* interfaceDetail(HDEVINFO set, SP_DEVICE_INTERFACE_DATA* data,
                                                          SP_DEVINFO_DATA* device)
{
    DWORD size = 0;
    SetupDiGetDeviceInterfaceDetailW(set, data, NULL, 0, &size, NULL);
    SP_DEVICE_INTERFACE_DETAIL_DATA_W* detail = size >= sizeof *detail ? malloc(size) : NULL;
    if (!detail)
        return NULL;
    detail->cbSize = sizeof *detail;
    if (SetupDiGetDeviceInterfaceDetailW(set, data, detail, size, NULL, device))
        return detail;
    free(detail);
    return NULL;
}

/* The device paths of the interfaces of a class, each ending in a NUL, and one
 * more NUL after the last. Writes what fits of it to `list` (when given) and
 * returns its length in characters. */
static ULONG interfaceList(const GUID* cls, const WCHAR* device, ULONG flags, WCHAR* list, ULONG capacity)
{
    DWORD which = DIGCF_DEVICEINTERFACE | ((flags & LIST_ALL_DEVICES) ? 0 : DIGCF_PRESENT);
    HDEVINFO set = SetupDiGetClassDevsW(cls, device, NULL, which);
    ULONG used = 0;
    if (set != INVALID_HANDLE_VALUE) {
        SP_DEVICE_INTERFACE_DATA data;
        data.cbSize = sizeof data;
        for (DWORD i = 0; SetupDiEnumDeviceInterfaces(set, NULL, cls, i, &data); ++i) {
            SP_DEVICE_INTERFACE_DETAIL_DATA_W* detail = interfaceDetail(set, &data, NULL);
            if (!detail)
                continue;
            const ULONG length = (ULONG)wcslen(detail->DevicePath) + 1;
            if (list && used + length < capacity)
                memcpy(list + used, detail->DevicePath, length * sizeof(WCHAR));
            used += length;
            free(detail);
        }
        SetupDiDestroyDeviceInfoList(set);
    }
    if (list && used < capacity)
        list[used] = 0;
    return used + 1;
}

CONFIGRET WINAPI CM_Get_Device_Interface_List_SizeW(ULONG* length, GUID* cls, WCHAR* device, ULONG flags)
{
    if (!length || !cls)
        return CR_INVALID_POINTER;
    if (flags & ~LIST_ALL_DEVICES)
        return CR_INVALID_FLAG;
    *length = interfaceList(cls, device, flags, NULL, 0);
    return CR_SUCCESS;
}

CONFIGRET WINAPI CM_Get_Device_Interface_ListW(GUID* cls, WCHAR* device, WCHAR* list, ULONG capacity, ULONG flags)
{
    if (!cls || !list || capacity == 0)
        return CR_INVALID_POINTER;
    if (flags & ~LIST_ALL_DEVICES)
        return CR_INVALID_FLAG;
    return interfaceList(cls, device, flags, list, capacity) <= capacity ? CR_SUCCESS : CR_BUFFER_SMALL;
}

/* The interface class a device path names: the GUID in its last braces. */
static BOOL classOfPath(const WCHAR* path, GUID* cls)
{
    const WCHAR* open = wcsrchr(path, L'{');
    unsigned long data1 = 0;
    unsigned int data2 = 0, data3 = 0, b[8];
    if (!open || swscanf(open, L"{%8lx-%4x-%4x-%2x%2x-%2x%2x%2x%2x%2x%2x}", &data1, &data2, &data3, &b[0], &b[1], &b[2],
                         &b[3], &b[4], &b[5], &b[6], &b[7]) != 11)
        return FALSE;
    cls->Data1 = data1;
    cls->Data2 = (USHORT)data2;
    cls->Data3 = (USHORT)data3;
    for (int i = 0; i < 8; ++i)
        cls->Data4[i] = (BYTE)b[i];
    return TRUE;
}

/* Finds the device whose interface has this path among the interfaces of its
 * class. (This wine's SetupDiOpenDeviceInterfaceW, the direct way, is a stub.) */
static BOOL findInterface(HDEVINFO set, const GUID* cls, const WCHAR* path, SP_DEVINFO_DATA* device)
{
    SP_DEVICE_INTERFACE_DATA data;
    data.cbSize = sizeof data;
    BOOL found = FALSE;
    for (DWORD i = 0; !found && SetupDiEnumDeviceInterfaces(set, NULL, cls, i, &data); ++i) {
        SP_DEVICE_INTERFACE_DETAIL_DATA_W* detail = interfaceDetail(set, &data, device);
        found = detail && _wcsicmp(detail->DevicePath, path) == 0;
        free(detail);
    }
    return found;
}

/* Only the instance ID of the device behind an interface is known here; any
 * other property is absent, as Windows says of one an interface does not have. */
CONFIGRET WINAPI CM_Get_Device_Interface_PropertyW(const WCHAR* path, const DEVPROPKEY* key, DEVPROPTYPE* type,
                                                   BYTE* buffer, ULONG* size, ULONG flags)
{
    if (!path || !key || !type || !size || (!buffer && *size != 0))
        return CR_INVALID_POINTER;
    if (flags != 0)
        return CR_INVALID_FLAG;
    if (memcmp(&key->fmtid, &kInstanceId.fmtid, sizeof(GUID)) != 0 || key->pid != kInstanceId.pid)
        return CR_NO_SUCH_VALUE;
    GUID cls;
    if (!classOfPath(path, &cls))
        return CR_NO_SUCH_DEVICE_INTERFACE;
    HDEVINFO set = SetupDiGetClassDevsW(&cls, NULL, NULL, DIGCF_DEVICEINTERFACE);
    if (set == INVALID_HANDLE_VALUE)
        return CR_NO_SUCH_DEVICE_INTERFACE;
    CONFIGRET result = CR_NO_SUCH_DEVICE_INTERFACE;
    SP_DEVINFO_DATA device;
    device.cbSize = sizeof device;
    if (findInterface(set, &cls, path, &device)) {
        DWORD characters = 0;
        SetupDiGetDeviceInstanceIdW(set, &device, NULL, 0, &characters);
        const ULONG bytes = characters * (ULONG)sizeof(WCHAR);
        *type = DEVPROP_TYPE_STRING;
        if (characters == 0)
            result = CR_NO_SUCH_VALUE;
        else if (!buffer || *size < bytes)
            result = CR_BUFFER_SMALL;
        else if (SetupDiGetDeviceInstanceIdW(set, &device, (WCHAR*)buffer, characters, NULL))
            result = CR_SUCCESS;
        *size = bytes;
    }
    SetupDiDestroyDeviceInfoList(set);
    return result;
}
