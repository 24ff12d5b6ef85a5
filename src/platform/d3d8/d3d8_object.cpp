// The layer's object: adapters, their modes and formats, capabilities, and
// the making of devices.
#include <cstdarg>
#include <cstdio>

#include "platform/d3d8/d3d8_internal.h"

namespace plat::d3d8 {

// Picks the adapter set, then wraps it in a new object that the caller lets go of with release.
// Null comes back for a wrong SDK version or when no adapter is found. The recording is opened
// first so that a refused call is written down too.
Direct3D* createDirect3D8(uint32_t sdkVersion, const DeviceHost& host) {
  useRecording(host.recordPath);
  std::shared_ptr<AdapterSet> adapters;
  // A simulation text takes precedence over the machine: when it is malformed the set stays null
  // and the call fails, with no fallback to the real displays. Without one, the host must report
  // OpenGL as available and be able to create a context before the displays are looked at.
  if (host.simulation)
    adapters = simulatedAdapters(host.simulation);
  else if (host.glAvailable && host.glAvailable() && host.createContext)
    adapters = machineAdapters();
  // The null test has to stand before the look into the set, since both sources can leave it null.
  if (sdkVersion != kSdkVersion || !adapters || adapters->adapters.empty()) {
    // There is no object yet whose record could be used, so the line is formatted here. The
    // longest one, with a ten-digit version, takes 34 characters and the terminator, well within
    // 64.
    char line[64];
    std::snprintf(line, sizeof line, "createDirect3D8 %u -> none", sdkVersion);
    recordLine(line);
    return nullptr;
  }
  // The object shares ownership of the set, and createDevice hands the same set on to its devices,
  // so planted failures are looked up in one place.
  Direct3D* d3d = new Direct3D(host, adapters);
  d3d->record("createDirect3D8 %u -> %zu adapters%s", sdkVersion, adapters->adapters.size(),
              adapters->simulated ? " (simulated)" : "");
  return d3d;
}

Direct3D::Direct3D(const DeviceHost& host, std::shared_ptr<AdapterSet> adapters)
    : mHost(host), mAdapters(std::move(adapters)) {
  // The texts belong to the caller; the object keeps only what it needs later.
  mHost.recordPath = nullptr;
  // createDevice passes mHost on to Device::open long after this constructor, when the caller's
  // texts may be gone; the device therefore sees null for both instead of a dangling pointer.
  mHost.simulation = nullptr;
}

Direct3D::~Direct3D() = default;

uint32_t Direct3D::addRef() { return ++mRefs; }

// Drops one reference and deletes the object with the last. The count is kept in a local because
// no member may be read after the delete, and the line is recorded before it for the same reason.
uint32_t Direct3D::release() {
  const uint32_t left = --mRefs;
  record("release direct3D -> %u", left);
  if (left == 0) delete this;
  return left;
}

// Passes printf-style arguments on to the recording, which drops them when it is off. The
// arguments must match the format in type, as %zu does for a size_t, because nothing converts them
// on the way. A line holds at most 1023 characters.
void Direct3D::record(const char* format, ...) {
  va_list args;
  va_start(args, format);
  recordFormatted(format, args);
  va_end(args);
}

// The bound against which the methods below check an adapter index; valid indices run from 0 to
// one less.
uint32_t Direct3D::adapterCount() const { return uint32_t(mAdapters->adapters.size()); }

// Fills out only on success. The tests run left to right and stop at the first hit, so a bad index
// never reaches the vector, and neither it nor an adapter marked identifierFails asks for a
// planted failure.
Result Direct3D::adapterIdentifier(uint32_t adapter, uint32_t flags, AdapterIdentifier& out) {
  Result code = kOk;
  if (adapter >= adapterCount() || mAdapters->adapters[adapter].identifierFails ||
      mAdapters->fail("adapterIdentifier", code)) {
    // The code is still kOk when the index or identifierFails ended the tests, since only fail
    // sets it; those cases get the general error.
    if (code == kOk) code = kErrInvalidCall;
    record("adapterIdentifier %u flags 0x%X -> 0x%08X", adapter, flags, code);
    return code;
  }
  out = mAdapters->adapters[adapter].identifier;
  record("adapterIdentifier %u flags 0x%X -> %s", adapter, flags, out.description);
  return kOk;
}

// Counts the modes of all formats together. An index out of range gives 0, which lets
// enumAdapterModes refuse any mode number for it.
uint32_t Direct3D::adapterModeCount(uint32_t adapter) const {
  return adapter < adapterCount() ? uint32_t(mAdapters->adapters[adapter].modes.size()) : 0;
}

// Recorded before the checks, so refused calls appear in the recording as well, though without
// their result. With 12 modes, 0 to 11 are accepted and 12 is refused; out is left untouched on
// failure.
Result Direct3D::enumAdapterModes(uint32_t adapter, uint32_t mode, DisplayMode& out) {
  record("enumAdapterModes %u %u", adapter, mode);
  if (adapter >= adapterCount() || mode >= adapterModeCount(adapter)) return kErrInvalidCall;
  Result code = kOk;
  if (mAdapters->fail("enumAdapterModes", code)) return code;
  out = mAdapters->adapters[adapter].modes[mode];
  return kOk;
}

// Gives the mode stored as the adapter's desktop, the same one whose format createDevice uses for
// a windowed back buffer of unknown format.
Result Direct3D::adapterDisplayMode(uint32_t adapter, DisplayMode& out) {
  record("adapterDisplayMode %u", adapter);
  if (adapter >= adapterCount()) return kErrInvalidCall;
  Result code = kOk;
  if (mAdapters->fail("adapterDisplayMode", code)) return code;
  out = mAdapters->adapters[adapter].desktop;
  return kOk;
}

// Starts from "not available" and changes the result only where a rule says so, which lets a
// single record line at the end cover every outcome. The display format is recorded but plays no
// part in the answer.
Result Direct3D::checkDeviceFormat(uint32_t adapter, DeviceType type, Format adapterFormat, uint32_t usage,
                                   ResourceType resourceType, Format format) {
  Result result = kErrNotAvailable;
  if (adapter >= adapterCount() || type != kDeviceHardware) {
    result = kErrInvalidCall;
  } else if (usage & kUsageDepthStencil) {
    // Depth-stencil formats are offered for plain surfaces only: a texture asked for with this
    // usage stays not available, even in a format from the list.
    if (resourceType == kResourceSurface)
      for (Format f : mAdapters->adapters[adapter].depthFormats)
        if (f == format) result = kOk;
  } else if (formatBytes(format) == 2 || format == kFormatA8R8G8B8 || format == kFormatX8R8G8B8) {
    // Colour formats of two bytes and the two 32-bit ones pass for each resource type, except that
    // a cube texture also needs the adapter's cube map capability.
    const bool cube = resourceType == kResourceCubeTexture;
    if (!cube || (mAdapters->adapters[adapter].caps.textureCaps & kTextureCapsCubeMap)) result = kOk;
  }
  record("checkDeviceFormat %u display %s usage 0x%X type %u %s -> 0x%08X", adapter, formatName(adapterFormat), usage,
         uint32_t(resourceType), formatName(format), result);
  return result;
}

// The two refusals differ: an unknown adapter is an invalid call, while a device type other than
// hardware is merely not available. In checkDeviceFormat both are invalid calls.
Result Direct3D::getDeviceCaps(uint32_t adapter, DeviceType type, DeviceCaps& out) {
  record("getDeviceCaps %u type %u", adapter, uint32_t(type));
  if (adapter >= adapterCount()) return kErrInvalidCall;
  if (type != kDeviceHardware) return kErrNotAvailable;
  Result code = kOk;
  if (mAdapters->fail("getDeviceCaps", code)) return code;
  out = mAdapters->adapters[adapter].caps;
  return kOk;
}

// Checks the request, fills in what the caller left open, then makes and opens the device. The
// parameters are both input and output: count, format and size are written back. Count and format
// are stored before later checks, so a refused call may already have changed them.
Result Direct3D::createDevice(uint32_t adapter, DeviceType type, void* window, uint32_t flags,
                              PresentParameters& p, Device** out) {
  record("createDevice %u type %u flags 0x%X %ux%u %s buffers %u swap %u %s depth %s flags 0x%X refresh %u "
         "interval 0x%X",
         adapter, uint32_t(type), flags, p.backBufferWidth, p.backBufferHeight, formatName(p.backBufferFormat),
         p.backBufferCount, uint32_t(p.swapEffect), p.windowed ? "windowed" : "fullScreen",
         p.enableAutoDepthStencil ? formatName(p.autoDepthStencilFormat) : "none", p.flags,
         p.fullScreenRefreshRate, p.fullScreenPresentationInterval);
  // Tested before the pointer is written through. From here on the caller finds null in it after
  // any failure.
  if (!out) return kErrInvalidCall;
  *out = nullptr;
  Result code = kOk;
  // Asked before the arguments are checked, unlike in the other methods, so a planted failure also
  // hits calls that would be refused anyway.
  if (mAdapters->fail("createDevice", code)) return code;
  if (adapter >= adapterCount() || type != kDeviceHardware) return kErrInvalidCall;
  // Keeps just the three processing bits, so that other creation flags do not disturb the
  // comparison below.
  const uint32_t processing =
      flags & (kCreateSoftwareVertexProcessing | kCreateHardwareVertexProcessing | kCreateMixedVertexProcessing);
  // Exactly one bit must be set. None gives 0, and software together with hardware gives a sum
  // equal to neither, so both are refused.
  if (processing != kCreateSoftwareVertexProcessing && processing != kCreateHardwareVertexProcessing &&
      processing != kCreateMixedVertexProcessing)
    return kErrInvalidCall;
  // The reference is valid only because the index was checked above; it must not move ahead of
  // that check.
  const AdapterInfo& a = mAdapters->adapters[adapter];
  // Vertices transformed by the adapter need its transform and lighting.
  if (processing != kCreateSoftwareVertexProcessing && !(a.caps.devCaps & kDevCapsHardwareTransformAndLight))
    return kErrNotAvailable;
  if (p.backBufferCount > 3 || p.multiSampleType != 0) return kErrInvalidCall;
  // A count of 0 passes here and becomes 1 on the next line, so copying ends up with a single back
  // buffer.
  if (p.swapEffect == kSwapCopy && p.backBufferCount > 1) return kErrInvalidCall;
  if (p.backBufferCount == 0) p.backBufferCount = 1;

  // Worked on as locals, so the caller's size stays as given until the checks have passed.
  uint32_t width = p.backBufferWidth, height = p.backBufferHeight;
  if (p.windowed) {
    // The format taken from the desktop still goes through the windowed test below, so a desktop
    // in some other format is refused.
    if (p.backBufferFormat == kFormatUnknown) p.backBufferFormat = a.desktop.format;
    if (!windowedFormat(p.backBufferFormat)) return kErrInvalidCall;
    // Each missing side is filled in separately: 640 by 0 in an 800 by 600 client area becomes 640
    // by 600. Both sides of the client area must be positive, even when only one is needed.
    if (width == 0 || height == 0) {
      int w = 0, h = 0;
      // Without this callback both sizes stay 0 and the call is refused just below.
      if (mHost.clientSize) mHost.clientSize(window, &w, &h);
      if (w <= 0 || h <= 0) return kErrInvalidCall;
      if (width == 0) width = uint32_t(w);
      if (height == 0) height = uint32_t(h);
    }
  } else {
    bool listed = false;
    // Full screen needs a listed mode with the same width, height and format. Nothing is filled in
    // on this path, and the refresh rate is not compared.
    for (const DisplayMode& m : a.modes)
      listed = listed || (m.width == width && m.height == height && m.format == p.backBufferFormat);
    if (!listed) return kErrInvalidCall;
  }
  // Applies to both paths, including a size taken from the window; 4096 itself is still accepted.
  if (width > 4096 || height > 4096) return kErrInvalidCall;
  // The depth format matters only when the device is to make the buffer itself; otherwise it is
  // not looked at.
  if (p.enableAutoDepthStencil) {
    bool accepted = false;
    for (Format f : a.depthFormats) accepted = accepted || f == p.autoDepthStencilFormat;
    if (!accepted) return kErrInvalidCall;
  }
  // Must come before the device is made, because its constructor receives these parameters and
  // needs the final size.
  p.backBufferWidth = width;
  p.backBufferHeight = height;

  Device* device = new Device(adapter, p, a.caps, mAdapters);
  // Opening is a separate step because a constructor cannot return a result code.
  const Result opened = device->open(mHost, window);
  if (opened != kOk) {
    // Let go through its reference count instead of a direct delete. The caller's pointer is still
    // null at this point, so no half-opened device gets out.
    device->release();
    return opened;
  }
  *out = device;
  return kOk;
}

}  // namespace plat::d3d8
