/*
 * Lists optical drives and runs SCSI commands on them, on real Linux devices or on in-memory
 * drives that give prepared answers. Callers get drives from the current source, which is the
 * installed one or else a udev source made on first use. A drive accepts commands only while
 * exclusive access is held. Execute answers in two layers: the response says whether the command
 * was carried through at all, and only then do status and sense bytes tell what the drive thought
 * of it. Each drive guards its changing state with its own mutex.
 */
#include "platform/sound/POpticalDrive.h"

#include <fcntl.h>
#include <libudev.h>
#include <linux/cdrom.h>
#include <scsi/sg.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// The output is emptied first, so every failure after that leaves a terminated empty string. A
// path that does not fit is refused, not cut, since a shortened path would name something else: 9
// characters need a size of 10.
bool POpticalDriveCopyPath(const std::string& path, char* out, size_t size)
{
    if (!out || size == 0)
        return false;
    out[0] = 0;
    if (path.empty() || path.size() >= size)
        return false;
    std::memcpy(out, path.c_str(), path.size() + 1);
    return true;
}

// Sizes the command copy in the system drive's Execute; the memory drive applies the same limit,
// so both refuse the same lengths.
constexpr size_t kMaxCommandLength = 16;
// SG_IO refuses transfers beyond what the driver maps; a READ TOC never
// needs more.
constexpr size_t kMaxTransfer = 1u << 20;
// The driver status that only says sense data came with the answer.
constexpr unsigned kDriverSense = 0x08;

// Null, which udev gives for a missing property, becomes an empty string. Only trailing blanks go.
std::string UdevText(const char* text)
{
    std::string out = text ? text : "";
    // udev pads the inquiry strings with blanks.
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

// udev's encoded form ("\x20" for a blank) back to text.
std::string UdevDecoded(const char* text)
{
    std::string out;
    for (const char* p = text ? text : ""; *p; ++p) {
        // An escape counts only with two hex digits after it; otherwise the backslash is copied as
        // it stands. The checks run left to right, so a string that ends early is not read past
        // its terminator.
        if (p[0] == '\\' && p[1] == 'x' && std::isxdigit(static_cast<unsigned char>(p[2])) &&
            std::isxdigit(static_cast<unsigned char>(p[3]))) {
            const char hex[3] = {p[2], p[3], 0};
            out += static_cast<char>(std::strtol(hex, nullptr, 16));
            // Together with the loop's own step this passes all four characters of the escape.
            p += 3;
        } else {
            out += *p;
        }
    }
    // Trimmed after decoding, because padding is not yet a blank while encoded: "CD\x20R\x20"
    // decodes to "CD R " and ends as "CD R".
    return UdevText(out.c_str());
}

// A drive found by udev. The open descriptor stands for exclusive access, with -1 when it is not
// held, and m_lock guards it. The three names never change after construction, so their getters
// need no lock.
class PSystemOpticalDrive : public POpticalDrive {
public:
    PSystemOpticalDrive(std::string vendor, std::string product, std::string bsdName)
        : m_vendor(std::move(vendor)), m_product(std::move(product)), m_bsdName(std::move(bsdName))
    {
    }

    const char* GetVendor() const override { return m_vendor.c_str(); }
    const char* GetProduct() const override { return m_product.c_str(); }
    const char* GetBSDName() const override { return m_bsdName.c_str(); }

    // The path is only derived from the device name, so it is checked for an existing directory;
    // with no mounted volume the result is false and an empty string.
    bool GetMountPoint(char* out, size_t size) const override
    {
        std::string path = POpticalDriveDesktopVolumePath(m_bsdName.c_str());
        struct stat info;
        if (path.empty() || stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
            path.clear();
        return POpticalDriveCopyPath(path, out, size);
    }

    // The node is opened for reading without O_EXCL: commands that only
    // read need no more, and a desktop volume that holds the drive open
    // stays undisturbed.
    PExclusiveAccess ObtainExclusiveAccess() override
    {
        // Asking again while holding access succeeds without a second open. Requests are not
        // counted, so a single release ends access for all who asked.
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_fd >= 0)
            return PExclusiveAccess::Granted;
        const std::string node = "/dev/" + m_bsdName;
        // O_NONBLOCK lets the open succeed with no disc in the drive, and O_CLOEXEC keeps the
        // descriptor out of programs started later.
        m_fd = open(node.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (m_fd >= 0) {
            struct stat info;
            // Checked on the open descriptor and not on the path, so the node tested is the very
            // one the commands will go to.
            if (fstat(m_fd, &info) != 0 || !S_ISBLK(info.st_mode)) {
                close(m_fd);
                m_fd = -1;
                return PExclusiveAccess::Failed;
            }
            return PExclusiveAccess::Granted;
        }
        return errno == EBUSY ? PExclusiveAccess::Busy : PExclusiveAccess::Failed;
    }

    void ReleaseExclusiveAccess() override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_fd >= 0)
            close(m_fd);
        m_fd = -1;
    }

    // Nothing to ask of Linux: the open above never takes the medium away.
    void AcquireAndReleaseMedia() override {}

    bool EjectMedia() override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_fd < 0)
            return false;
        return ioctl(m_fd, CDROMEJECT, 0) == 0;
    }

    // Returns the untouched default result when the arguments are refused, access is not held or
    // the command did not get through. The lock is held during the ioctl, so release and eject
    // wait until the command ends or times out.
    PSCSICommandResult Execute(const uint8_t* command, size_t commandLength, uint8_t* buffer, size_t length,
                               bool write, uint32_t timeoutMs) override
    {
        PSCSICommandResult result;
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_fd < 0 || !command || commandLength == 0 || commandLength > kMaxCommandLength ||
            length > kMaxTransfer || (length && !buffer))
            return result;
        uint8_t cdb[kMaxCommandLength];
        // The header wants a pointer to writable bytes, hence a copy of the const command.
        std::memcpy(cdb, command, commandLength);
        sg_io_hdr_t io;
        std::memset(&io, 0, sizeof io);
        io.interface_id = 'S';
        // Without data the direction is none, whatever write says.
        io.dxfer_direction = length == 0 ? SG_DXFER_NONE : write ? SG_DXFER_TO_DEV : SG_DXFER_FROM_DEV;
        io.cmd_len = static_cast<unsigned char>(commandLength);
        io.cmdp = cdb;
        io.dxfer_len = static_cast<unsigned>(length);
        io.dxferp = buffer;
        // Bounds what the kernel may write into the result's sense array.
        io.mx_sb_len = sizeof result.sense;
        io.sbp = result.sense;
        io.timeout = timeoutMs;
        if (ioctl(m_fd, SG_IO, &io) != 0)
            return result;
        // A transport or driver fault without a status from the drive.
        if (io.status == 0 && (io.host_status != 0 || (io.driver_status & ~kDriverSense) != 0))
            return result;
        // Also set when the drive rejected the command; the caller must still look at status and
        // sense.
        result.response = PSCSIServiceResponse::TaskComplete;
        result.status = io.status;
        return result;
    }

protected:
    // Closes the node if access was never released.
    ~PSystemOpticalDrive() override
    {
        if (m_fd >= 0)
            close(m_fd);
    }

private:
    std::string m_vendor, m_product, m_bsdName;
    std::mutex m_lock;
    int m_fd = -1;
};

// Guards the gSource pointer only, not the source's contents.
std::mutex gSourceLock;
POpticalDriveSource* gSource = nullptr;

} // namespace

// With a runtime directory of /run/user/1000 and the name sr0 this gives
// /run/user/1000/gvfs/cdda:host=sr0. A name with a slash is refused, as it would lead to another
// directory. The path is not checked for existence here.
std::string POpticalDriveDesktopVolumePath(const char* bsdName)
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!bsdName || !*bsdName || std::strchr(bsdName, '/') || !runtime || runtime[0] != '/')
        return std::string();
    return std::string(runtime) + "/gvfs/cdda:host=" + bsdName;
}

// Each call scans again and makes new drive objects, so access obtained through one object is
// unknown to the next one listed for the same device. A udev failure looks the same as a machine
// without drives.
static std::vector<PRef<POpticalDrive>> PUdevListDrives()
{
    std::vector<PRef<POpticalDrive>> drives;
    udev* context = udev_new();
    if (!context)
        return drives;
    udev_enumerate* list = udev_enumerate_new(context);
    if (list && udev_enumerate_add_match_subsystem(list, "block") == 0 &&
        udev_enumerate_add_match_property(list, "ID_CDROM", "1") == 0 && udev_enumerate_scan_devices(list) == 0) {
        udev_list_entry* entry;
        udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(list))
        {
            udev_device* device = udev_device_new_from_syspath(context, udev_list_entry_get_name(entry));
            // A drive unplugged since the scan has no device any more and is skipped.
            if (!device)
                continue;
            const char* name = udev_device_get_sysname(device);
            // The encoded property is preferred because the plain one has its blanks replaced by
            // underscores.
            const char* vendor = udev_device_get_property_value(device, "ID_VENDOR_ENC");
            std::string vendorText = vendor ? UdevDecoded(vendor)
                                            : UdevText(udev_device_get_property_value(device, "ID_VENDOR"));
            const char* model = udev_device_get_property_value(device, "ID_MODEL_ENC");
            std::string modelText =
                model ? UdevDecoded(model) : UdevText(udev_device_get_property_value(device, "ID_MODEL"));
            // The udev strings belong to the device, so the drive takes its copies before the
            // unref below.
            if (name && *name)
                drives.push_back(PRef<POpticalDrive>::Adopt(new PSystemOpticalDrive(vendorText, modelText, name)));
            udev_device_unref(device);
        }
    }
    if (list)
        udev_enumerate_unref(list);
    udev_unref(context);
    return drives;
}

size_t PUdevOpticalDriveSource::GetDriveCount()
{
    return PUdevListDrives().size();
}

// Scans anew, so an index taken from an earlier GetDriveCount may be out of range by now; the
// reference is then empty and must be checked.
PRef<POpticalDrive> PUdevOpticalDriveSource::CopyDriveAtIndex(size_t index)
{
    std::vector<PRef<POpticalDrive>> drives = PUdevListDrives();
    return index < drives.size() ? drives[index] : PRef<POpticalDrive>();
}

PMemoryOpticalDrive::PMemoryOpticalDrive(const char* vendor, const char* product, const char* bsdName)
    : m_vendor(vendor ? vendor : ""), m_product(product ? product : ""), m_bsdName(bsdName ? bsdName : "")
{
}

bool PMemoryOpticalDrive::GetMountPoint(char* path, size_t size) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return POpticalDriveCopyPath(m_mountPoint, path, size);
}

// Every attempt is counted, refused ones included. Unavailable is tested before busy and uses up
// no busy turn. After SetBusyCount(2) the calls give Busy, Busy, Granted.
PExclusiveAccess PMemoryOpticalDrive::ObtainExclusiveAccess()
{
    std::lock_guard<std::mutex> guard(m_lock);
    ++m_exclusiveCount;
    if (m_unavailable)
        return PExclusiveAccess::Failed;
    if (m_busy > 0) {
        --m_busy;
        return PExclusiveAccess::Busy;
    }
    m_exclusive = true;
    return PExclusiveAccess::Granted;
}

void PMemoryOpticalDrive::ReleaseExclusiveAccess()
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Only a release that ends held access counts, so a test can match releases against grants.
    if (m_exclusive)
        ++m_releaseCount;
    m_exclusive = false;
}

void PMemoryOpticalDrive::AcquireAndReleaseMedia()
{
    std::lock_guard<std::mutex> guard(m_lock);
    ++m_mediaReleaseCount;
}

// Needs no exclusive access, unlike the system drive. Clearing the mount point makes GetMountPoint
// fail afterwards, as if the volume had gone with the disc.
bool PMemoryOpticalDrive::EjectMedia()
{
    std::lock_guard<std::mutex> guard(m_lock);
    ++m_ejectCount;
    m_mountPoint.clear();
    return true;
}

PSCSICommandResult PMemoryOpticalDrive::Execute(const uint8_t* command, size_t commandLength, uint8_t* buffer,
                                                size_t length, bool write, uint32_t timeoutMs)
{
    PSCSICommandResult result;
    std::lock_guard<std::mutex> guard(m_lock);
    // Commands refused here are not recorded, so GetCalls shows only those that reached the drive.
    if (!m_exclusive || !command || commandLength == 0 || commandLength > kMaxCommandLength)
        return result;
    // Recorded before the outcome is decided, so commands answered as not ready or unsupported are
    // listed as well.
    m_calls.push_back(Call{std::vector<uint8_t>(command, command + commandLength), timeoutMs, length});
    result.response = PSCSIServiceResponse::TaskComplete;
    // Sense in the fixed format: key 2 for not ready, with the additional code 0x04, 0x01 for a
    // drive becoming ready. After SetNotReadyCommands(2) the third command is the first to be
    // looked at.
    if (m_notReady > 0) {
        --m_notReady;
        result.status = kPSCSIStatusCheckCondition;
        result.sense[0] = 0x70;
        result.sense[2] = 0x02;
        result.sense[7] = 10;
        result.sense[12] = 0x04;
        result.sense[13] = 0x01;
        return result;
    }
    if (command[0] == 0x43 && !write) {
        // The answer is cut to the caller's length, as a drive does: a 4-byte read gets just the
        // header, whose length field tells how much to ask for next. An empty TOC still reports
        // good status and leaves the buffer as it was.
        const size_t n = length < m_toc.size() ? length : m_toc.size();
        if (n)
            std::memcpy(buffer, m_toc.data(), n);
        result.status = kPSCSIStatusGood;
        return result;
    }
    // Anything else: illegal request, invalid command operation code.
    result.status = kPSCSIStatusCheckCondition;
    result.sense[0] = 0x70;
    result.sense[2] = 0x05;
    result.sense[7] = 10;
    result.sense[12] = 0x20;
    return result;
}

void PMemoryOpticalDrive::SetMountPoint(const char* path)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_mountPoint = path ? path : "";
}

void PMemoryOpticalDrive::SetTOCResponse(const std::vector<uint8_t>& bytes)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_toc = bytes;
}

// Builds a READ TOC answer: a 4-byte header, then 8 bytes for each track and for the lead-out.
void PMemoryOpticalDrive::SetTOC(const std::vector<int32_t>& starts, const std::vector<uint8_t>& controls,
                                 int32_t leadOut)
{
    // Room for the header, filled in last because its length field depends on the number of
    // descriptors.
    std::vector<uint8_t> bytes(4);
    auto descriptor = [&](uint8_t control, uint8_t number, int32_t start) {
        // Unsigned, so the shifts below are well defined for a negative start too. The address
        // goes out high byte first: 150 becomes 0, 0, 0, 0x96.
        const uint32_t address = static_cast<uint32_t>(start);
        const uint8_t d[8] = {0,
                              control,
                              number,
                              0,
                              static_cast<uint8_t>(address >> 24),
                              static_cast<uint8_t>(address >> 16),
                              static_cast<uint8_t>(address >> 8),
                              static_cast<uint8_t>(address)};
        bytes.insert(bytes.end(), d, d + 8);
    };
    // Tracks are numbered from 1 in the order given. One without an entry in controls gets 0x10.
    for (size_t i = 0; i < starts.size(); ++i)
        descriptor(i < controls.size() ? controls[i] : 0x10, static_cast<uint8_t>(i + 1), starts[i]);
    // 0xAA is the track number reserved for the lead-out, which must follow the last track.
    descriptor(0x10, 0xAA, leadOut);
    // The length field does not count its own two bytes. Two tracks make 4 + 3 * 8 = 28 bytes, so
    // it holds 26; bytes 2 and 3 then name first track 1 and last track 2.
    const size_t dataLength = bytes.size() - 2;
    bytes[0] = static_cast<uint8_t>(dataLength >> 8);
    bytes[1] = static_cast<uint8_t>(dataLength);
    bytes[2] = 1;
    bytes[3] = static_cast<uint8_t>(starts.size());
    // Takes m_lock itself, and the mutex is not recursive, so this method must not hold it.
    SetTOCResponse(bytes);
}

void PMemoryOpticalDrive::SetNotReadyCommands(int count)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_notReady = count;
}

void PMemoryOpticalDrive::SetBusyCount(int count)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_busy = count;
}

void PMemoryOpticalDrive::SetUnavailable(bool on)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_unavailable = on;
}

std::vector<PMemoryOpticalDrive::Call> PMemoryOpticalDrive::GetCalls() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_calls;
}

int PMemoryOpticalDrive::GetExclusiveCount() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_exclusiveCount;
}

int PMemoryOpticalDrive::GetReleaseCount() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_releaseCount;
}

int PMemoryOpticalDrive::GetMediaReleaseCount() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_mediaReleaseCount;
}

int PMemoryOpticalDrive::GetEjectCount() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_ejectCount;
}

bool PMemoryOpticalDrive::HoldsExclusiveAccess() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_exclusive;
}

size_t PMemoryOpticalDriveSource::GetDriveCount()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_drives.size();
}

// Hands out the same drive objects each time, so a test sees the counters and calls its code under
// test caused.
PRef<POpticalDrive> PMemoryOpticalDriveSource::CopyDriveAtIndex(size_t index)
{
    std::lock_guard<std::mutex> guard(m_lock);
    return index < m_drives.size() ? m_drives[index] : PRef<POpticalDrive>();
}

void PMemoryOpticalDriveSource::AddDrive(POpticalDrive* drive)
{
    if (!drive)
        return;
    PRef<POpticalDrive> held;
    held.Set(drive);
    std::lock_guard<std::mutex> guard(m_lock);
    m_drives.push_back(held);
}

void PMemoryOpticalDriveSource::RemoveAll()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_drives.clear();
}

POpticalDriveSource& POpticalDriveSourceGetCurrent()
{
    {
        // The inner scope ends the lock before the system source is made. The returned reference
        // carries no Retain, so an installed source must stay alive while a caller uses it.
        std::lock_guard<std::mutex> guard(gSourceLock);
        if (gSource)
            return *gSource;
    }
    // Made once and never deleted, so a reference to it stays valid until the process ends.
    static POpticalDriveSource* const system = new PUdevOpticalDriveSource();
    return *system;
}

// The new source is retained here, but the previous one is not released: its reference passes to
// the caller, who can put it back or release it. Null brings the udev source back into use, and
// null is returned when nothing was installed.
POpticalDriveSource* POpticalDriveSourceInstall(POpticalDriveSource* source)
{
    if (source)
        source->Retain();
    std::lock_guard<std::mutex> guard(gSourceLock);
    POpticalDriveSource* previous = gSource;
    gSource = source;
    return previous;
}
