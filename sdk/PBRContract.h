// What the module and the host agree on, written once: the class IDs of the
// module's nine classes, the codes of the components either side makes or
// asks for, and the codes of the parameters they pass between them. The
// module's classes, the host's component service and every tool read them
// from here.
#pragma once

#include "MCCore.h"

namespace pbrcontract {

// The class IDs of the module's classes.
namespace classids {
constexpr MCGUID kCorvane = makeGUID("DC76E368-E213-46E3-9715-04FDE3AACDDE");
constexpr MCGUID kMetal = makeGUID("1103C3BE-C08A-449B-9D82-4C360350A352");
constexpr MCGUID kMetalNormal = makeGUID("4D8E1B22-F4EE-49DF-A20E-D3FAD30A2CA5");
constexpr MCGUID kImportDirectory = makeGUID("3350A328-8882-4EBC-A0A3-223EF0533A02");
constexpr MCGUID kImportStudio = makeGUID("3CA97CDF-4444-4ED8-8436-76C7A54D7202");
constexpr MCGUID kDataComp = makeGUID("48F7E1DD-93F0-4B42-9703-7D34F504FD0F");
constexpr MCGUID kDropArea = makeGUID("A35BF8F5-DFD0-4F0E-A8B9-AF3BB2BF12C0");
constexpr MCGUID kDropPart = makeGUID("E5680DFC-5743-4038-9B72-50A502D72718");
constexpr MCGUID kSquareRoot = makeGUID("6BDE5D07-B85D-43BF-8C8D-E0DE129C4B58");
}  // namespace classids

// Component codes: the family of shaders, the module's shaders, the host's
// shaders the module builds trees of, and the module's dialog element.
namespace codes {
constexpr uint32 kShaderFamily = fourCC("shdr");
constexpr uint32 kCorvane = fourCC("Crvl");  // the lighting model
constexpr uint32 kMetal = fourCC("PBRm");
constexpr uint32 kMetalNormal = fourCC("PBRn");
constexpr uint32 kSquareRoot = fourCC("sqrt");
constexpr uint32 kUVWrapper = fourCC("stuv");  // the host's UV shader around another
constexpr uint32 kNormalMap = fourCC("nmap");  // the host's normal-map shader
constexpr uint32 kDropArea = fourCC("PRda");
}  // namespace codes

// Parameter codes: a shader's inputs in block order ("Sh00", "Sh01", ...)
// and the shader the UV wrapper holds.
namespace params {
constexpr uint32 kInput0 = fourCC("Sh00");
constexpr uint32 kInput1 = fourCC("Sh01");
constexpr uint32 kWrapped = fourCC("shch");
// The code of input `index` (0 to 9).
constexpr uint32 input(int index) { return kInput0 + static_cast<uint32>(index); }
}  // namespace params

}  // namespace pbrcontract
