// The renderer's records that shaders read and write. Only the fields the
// module touches are named; the padding stands for the host's other fields.
#pragma once

#include "MCCore.h"

struct TVector3 {
  real32 x, y, z;
};
struct TColor3 {
  real32 r, g, b;
};
struct TColorRGBA {
  real32 r, g, b, a;
};

// A pair of 16-bit flag words, merged by shaders from their inputs.
struct ShadingFlags {
  uint16 first;
  uint16 second;
};

struct RenderOptions {
  uint8 lightQueryFlag;  // byte 0: handed on to the light list
  uint8 reserved1[12];
  uint8 useAltLight;  // byte 13: alternate-light mode
  uint8 reserved2[2];
};
static_assert(offsetof(RenderOptions, useAltLight) == 13);

struct AmbientSource {
  TColor3 color;
};

struct RayRecord {
  TVector3 origin;
  TVector3 direction;  // the fourth to sixth reals
};

struct LightSample {
  TColor3 color;
  TColor3 altColor;
  TVector3 direction;  // towards the light, not necessarily unit length
  uint8 flag;
  uint8 reserved[3];
};

struct LightingContext;

// The host's list of lights for one sample (not reference counted).
class ILightList {
 public:
  virtual int32 count() const = 0;
  virtual bool sample(LightSample& light, int32 index, const LightingContext& context, uint8 queryFlag,
                      bool extra) const = 0;

 protected:
  ~ILightList() = default;
};

struct LightingContext {
  uint32 requestFlags;  // bit 0: lighting wanted
  const RenderOptions* options;
  const AmbientSource* ambientSource;
  const ILightList* lights;
  const RayRecord* ray;
  void* nodeContext;  // handed to every input that is sampled
};

struct SurfaceSample {
  TColorRGBA color;
  TColor3 specularColor;
  real32 glossiness;
  real32 ambientFactor;
  real32 diffuseFactor;
  real32 unused;
  TColor3 glow;
  TVector3 normal;  // unit length
};

struct LightingResult {
  TColor3 ambient;
  TColor3 diffuse;
  TColor3 specular;
  TColor3 lightRatio;
  TColor3 glow;
  uint8 lightFlags;
  uint8 reserved[3];
  SurfaceSample* surface;
};

// What the renderer hands a shader for one sample.
struct ShadingInput {
  TVector3 position;
  TVector3 normal;
  real32 u, v;
  uint8 lightingMark;
  uint8 reserved[3];
  void* hostData;
};

struct ReflectionSample {
  TColor3 reflectionColor;
  int32 reflectionMode;
  real32 reflectionLevel;
  real32 reserved[3];
  real32 reflectionBlur;
};

struct ShadingResult {
  SurfaceSample surface;
  // What the host's own surface shader adds for its renderer; the module's
  // shaders hand the record on as it is.
  ReflectionSample reflection;  // a reflection level of 0: none
  TColor3 transmissionColor;    // the tint of what is seen through the surface
  real32 transmission;          // 0 opaque, 1 clear
  real32 refractionIndex;       // 1: what is seen through is not bent
};
