#!/usr/bin/env python3
"""Independent double-precision reference for the lighting model's tests.

Prints the expected values used by BrdfTermsTest.cpp and TCorvaneTest.cpp.
Written from the lighting model's description, not from the C++ code; run it
after changing a case and paste the rows it prints.
"""
import math

PI = math.pi


def add(a, b): return [x + y for x, y in zip(a, b)]
def sub(a, b): return [x - y for x, y in zip(a, b)]
def mul(a, b): return [x * y for x, y in zip(a, b)]
def scale(a, s): return [x * s for x in a]
def dot(a, b): return sum(x * y for x, y in zip(a, b))
def cross(a, b): return [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]]
def norm(a, eps=0.0):
    n = math.sqrt(dot(a, a))
    return [x / n for x in a] if n > eps else a
def mix(a, b, t): return [x + (y - x) * t for x, y in zip(a, b)]
def clamp(x, lo, hi): return min(max(x, lo), hi)


def schlick(c): return clamp(1 - c, 0, 1) ** 5
def fd(FL, FV, LH, r):
    f90 = 0.5 + 2 * LH * LH * r
    return (1 + (f90 - 1) * FL) * (1 + (f90 - 1) * FV)
def ss(FL, FV, LH, NL, NV, r):
    g90 = LH * LH * r
    fss = (1 + (g90 - 1) * FL) * (1 + (g90 - 1) * FV)
    return clamp(1.25 * (fss * (1 / (NL + NV) - 0.5) + 0.5), 0, 1)
def axay(r, an):
    aspect = math.sqrt(1 - 0.9 * an)
    return max(0.001, r * r / aspect), max(0.001, r * r * aspect)
def ds(HT, HB, NH, ax, ay):
    return 1 / (PI * ax * ay * ((HT / ax) ** 2 + (HB / ay) ** 2 + NH * NH) ** 2)
def gs(NL, LT, LB, NV, VT, VB, ax, ay):
    return (1 / (NL + math.sqrt((LT * ax) ** 2 + (LB * ay) ** 2 + NL * NL)) *
            1 / (NV + math.sqrt((VT * ax) ** 2 + (VB * ay) ** 2 + NV * NV)))
def dr(NH, cg):
    a = 0.1 - 0.099 * cg
    if a >= 1: return 1 / PI
    return (a * a - 1) / (PI * math.log(a * a) * (1 + (a * a - 1) * NH * NH))
def gr(NL, NV):
    f = lambda n: 1 / (n + math.sqrt(n * n + 0.0625 - 0.0625 * n * n))
    return f(NL) * f(NV)


def lobe(light, lb, non_metal):
    """One lobe's kd, ks, kr for one light, from the light's dot products
    (NL, NH, LH, HT, HB, LT, LB), its diffuse cosine (cosine x diffuse factor)
    and top coat (0.25 cw Gr Dr), and the lobe's roughness r, anisotropy an,
    weight w and view terms (NV, VT, VB)."""
    NL, NH, LH, HT, HB, LT, LB, cosine, top = light
    r, an, w, NV, VT, VB = lb
    FL, FV, FH = schlick(NL), schlick(NV), schlick(LH)
    ax, ay = axay(r, an)
    kd = cosine * fd(FL, FV, LH, r) * non_metal
    ks = ss(FL, FV, LH, NL, NV, r) * non_metal
    kr = (1 + FH) * gs(NL, LT, LB, NV, VT, VB, ax, ay) * ds(HT, HB, NH, ax, ay) + top
    return kd * w, ks * w, kr * w


def corvane(surf, ambient_light, ray_dir, lights, inputs, alt, host_flags=0):
    """lights: list of (color, altColor, direction, flag, accepted).
    inputs: dict of index -> value (7 -> colour triple); absent means empty."""
    C = surf['color']; N = surf['normal']
    h = (N[0] + N[2]) * 0.5
    w = clamp((abs(h) - 0.5) * 0.5 + surf['ambientFactor'], 0, 1) * inputs.get(2, 1.0)
    ambient = add(scale(mul(ambient_light, C), w), surf['glow'])
    V = norm(scale(ray_dir, -1))
    a = [1, 0, 0] if abs(N[0]) < 0.999 else [0, 1, 0]
    T = norm(cross(N, a)); B = norm(cross(N, T))
    r1 = 1 - surf['glossiness']
    g2 = inputs.get(8, -1.0); q = inputs.get(9, -1.0)
    two = g2 > -1 and q > -1
    if not two: q = 1.0
    cg = inputs.get(5, 0.5); cw = inputs.get(4, 0.0); an = 2 * inputs.get(3, 0.5) - 1
    m = inputs.get(1, 0.0); u = inputs.get(6, 0.0); Cu = inputs.get(7, C)
    D = [0] * 3; S = [0] * 3; P = [0] * 3; D1 = [0] * 3; P1 = [0] * 3; S1 = [0] * 3
    flags = host_flags
    for col, altcol, d, flag, accepted in lights:
        if not accepted:
            flags |= flag
            continue
        for j in range(2 if two else 1):
            l = norm(d, 1.1920929e-7)
            flags |= flag
            r = r1 if j == 0 else 1 - g2
            H = norm(add(l, V))
            NL, NV, NH, LH = dot(N, l), dot(N, V), dot(N, H), dot(l, H)
            FL, FV, FH = schlick(NL), schlick(NV), schlick(LH)
            ax, ay = axay(r, an)
            kd = dot(d, N) * surf['diffuseFactor'] * fd(FL, FV, LH, r) * (1 - m)
            ks = ss(FL, FV, LH, NL, NV, r) * (1 - m)
            kr = ((1 + FH) * gs(NL, dot(l, T), dot(l, B), NV, dot(V, T), dot(V, B), ax, ay) *
                  ds(dot(H, T), dot(H, B), NH, ax, ay) + 0.25 * cw * gr(NL, NV) * dr(NH, cg))
            wt = q if j == 0 else 1 - q
            kd, ks, kr = kd * wt, ks * wt, kr * wt
            c = altcol if alt else col
            D = add(D, scale(c, kd)); P = add(P, scale(c, ks)); S = add(S, scale(c, kr))
            if alt:
                D1 = add(D1, scale(col, kd)); P1 = add(P1, scale(col, ks)); S1 = add(S1, scale(col, kr))
    t = [D1[c] / D[c] if D[c] > 0 else (1.0 if flags == 0 else 0.0) for c in range(3)]
    D = mix(mul(D, C), mul(P, Cu), u)
    K = mix(surf['specularColor'], C, m)
    S = mul(S, K)
    if not alt:
        ratio = [1.0, 1.0, 1.0]
    else:
        num = add(mul(S1, surf['specularColor']), mix(mul(D1, C), mul(P1, Cu), u))
        den = add(add(S, D), scale(sub(P, D), u))
        ratio = [num[c] / den[c] if den[c] > 0.001 else t[c] for c in range(3)]
    return ambient, D, S, ratio, list(surf['glow']), flags


SURFACE = dict(color=[0.8, 0.5, 0.3], specularColor=[0.9, 0.8, 0.7], glossiness=0.6, ambientFactor=0.2,
               diffuseFactor=0.9, glow=[0.01, 0.02, 0.03], normal=[0.48, 0.6, 0.64])
AMBIENT = [0.2, 0.25, 0.3]
RAY = [0.1, -0.2, -1.0]
L1 = ([1.0, 0.9, 0.8], [0.5, 0.5, 0.5], [2.0, 3.0, 6.0], 1, True)
L2 = ([0.3, 0.4, 1.0], [0.6, 0.2, 0.1], [-1.0, 0.5, 2.0], 2, True)
L3 = ([5.0, 5.0, 5.0], [5.0, 5.0, 5.0], [0.0, 0.0, 1.0], 4, False)
FULL = {1: 0.3, 2: 0.8, 3: 0.7, 4: 0.6, 5: 0.9, 6: 0.4, 7: [0.9, 0.3, 0.2], 8: 0.2, 9: 0.25}
ONE_LOBE = {3: 0.1, 4: 1.0, 5: -10.0, 6: 1.0}  # top coat on its 1/pi branch, full subsurface
GRAZING = dict(SURFACE, normal=[1.0, 0.0, 0.0])

CASES = [
    ("no inputs", SURFACE, [L1, L2], {}, False),
    ("all inputs, two lobes", SURFACE, [L1, L2, L3], FULL, False),
    ("all inputs, alternate light", SURFACE, [L1, L2, L3], FULL, True),
    ("one lobe, Dr branch, subsurface 1, alternate", SURFACE, [L2, L1], ONE_LOBE, True),
    ("normal along x", GRAZING, [L1, L2], FULL, False),
]

# (NL, NH, LH, HT, HB, LT, LB, cosine x diffuse factor, top coat), (r, an, w, NV, VT, VB), 1 - m
LOBE_CASES = [
    ((0.6, 0.9, 0.7, 0.2, -0.3, 0.3, -0.2, 1.7, 0.05), (0.5, 0.6, 0.25, 0.8, -0.1, 0.4), 0.7),
    ((0.6, 0.9, 0.7, 0.2, -0.3, 0.3, -0.2, 1.7, 0.0), (0.8, 0.6, 0.75, 0.8, -0.1, 0.4), 1.0),
    # light behind the surface, anisotropy -1, full metal
    ((-0.2, 0.35, 0.55, 0.6, 0.1, 0.5, 0.4, -0.3, 0.01), (0.3, -1.0, 1.0, 0.9, 0.2, -0.3), 0.0),
]



def f(x):
    t = f"{x:.9g}"
    return (t if ("." in t or "e" in t) else t + ".0") + "f"
def v3(a): return "{" + ", ".join(f(x) for x in a) + "}"


if __name__ == "__main__":
    print("// golden rows: ambient, diffuse, specular, lightRatio, glow, lightFlags")
    for name, surf, lights, inputs, alt in CASES:
        amb, dif, spe, rat, glo, fl = corvane(surf, AMBIENT, RAY, lights, inputs, alt)
        print(f'    {{"{name}", {v3(amb)}, {v3(dif)}, {v3(spe)}, {v3(rat)}, {fl}}},')
    # Term values for BrdfTermsTest.
    print("// terms")
    print("schlick(0.3) =", f(schlick(0.3)), " schlick(-0.2) =", f(schlick(-0.2)), " schlick(1.5) =", f(schlick(1.5)))
    print("fd(0.1, 0.2, 0.7, 0.4) =", f(fd(0.1, 0.2, 0.7, 0.4)))
    print("ss(0.1, 0.2, 0.7, 0.6, 0.8, 0.4) =", f(ss(0.1, 0.2, 0.7, 0.6, 0.8, 0.4)))
    print("ss(0, 0, 0.5, 0.2, 0.3, 0.5) =", f(ss(0, 0, 0.5, 0.2, 0.3, 0.5)), "(clamped high)")
    print("ss(0, 0, 0.5, -0.5, -0.5, 0.5) =", f(ss(0, 0, 0.5, -0.5, -0.5, 0.5)), "(clamped low)")
    print("axay(0.5, 0.6) =", [f(x) for x in axay(0.5, 0.6)], " axay(0.01, 0) =", [f(x) for x in axay(0.01, 0.0)])
    ax, ay = axay(0.5, 0.6)
    print("ds(0.2, -0.3, 0.9, axay(0.5,0.6)) =", f(ds(0.2, -0.3, 0.9, ax, ay)))
    print("gs(0.6, 0.3, -0.2, 0.8, -0.1, 0.4, axay(0.5,0.6)) =", f(gs(0.6, 0.3, -0.2, 0.8, -0.1, 0.4, ax, ay)))
    print("dr(0.9, cg=0.5) =", f(dr(0.9, 0.5)), " a =", f(0.1 - 0.099 * 0.5))
    print("gr(0.6, 0.8) =", f(gr(0.6, 0.8)))
    # Lobe rows for BrdfTermsTest: light terms, lobe, 1 - m, then kd, ks, kr.
    print("// lobes")
    for light, lb, non_metal in LOBE_CASES:
        kd, ks, kr = lobe(light, lb, non_metal)
        print("    {" + ", ".join(f(x) for x in light + lb + (non_metal,)) + ", " + ", ".join(f(x) for x in (kd, ks, kr)) + "},")
