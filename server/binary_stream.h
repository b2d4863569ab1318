// ZoBinaryFileStream: components saved in a compact binary file. Numbers are fixed-width
// little-endian, strings a count of UTF-16 units (terminator included; 0 for no string, -1
// for the empty value) followed by the units, blocks their bare bytes, and each component its
// 16-byte class identifier followed by its own fields. Nothing separates fields or lines.
#pragma once

#include "file_stream.h"

namespace zo {

class zoBinaryStream final : public zoStream {
public:
    zoBinaryStream();

    const CLSID& ClassId() const override { return CLSID_ZoBinaryFileStream; }

    HRESULT NewLine() override { return S_OK; }
    HRESULT NewField() override { return S_OK; }
    HRESULT WriteStr(const char16_t* text) override;
    HRESULT ReadStr(char16_t** text) override;
    HRESULT WriteLong(int32_t value) override;
    HRESULT ReadLong(int32_t* value) override;
    HRESULT WriteDouble(double value) override;
    HRESULT ReadDouble(double* value) override;
    HRESULT WriteBlock(int32_t length, const uint8_t* bytes) override;
    HRESULT ReadBlock(int32_t length, uint8_t* bytes) override;
    HRESULT WriteComponent(IzoComponent* component) override;
    // On failure the position is where the component began; a component the stream created
    // is released again and *component is null.
    HRESULT ReadComponent(IzoComponent** component) override;

private:
    // Writes n bytes, or reads exactly n of them (ZO_ERR_STREAMING, the position unchanged,
    // when the file holds fewer). Permission is checked first.
    HRESULT WriteBytes(const void* bytes, size_t n);
    HRESULT ReadBytes(void* bytes, size_t n);
    HRESULT WriteCLSID(const CLSID& clsid);
    HRESULT ReadCLSID(CLSID* clsid);
    HRESULT ReadComponentHere(IzoComponent** component);

    static const ModeRow kModes[8];
};

HRESULT CreateBinaryFileStream(REFIID iid, void** out);

}  // namespace zo
