// How many lane operations the lighting model runs for one group of lights:
// its terms are evaluated once over a lane type that counts what it is asked
// to do (LaneOpCount.cpp). Constants broadcast into lanes are not counted.
#pragma once

struct LaneOps {
  int mul = 0, add = 0, minmax = 0, cmp = 0, blend = 0, neg = 0, div = 0, sqrt = 0;

  // The operations the multiply and add pipes run: all but divides and roots.
  int pipeOps() const { return mul + add + minmax + cmp + blend + neg; }
};

// The operations of one group of lights with `lobes` lobes, the colour
// products of the sums included (nine per lobe, eighteen in alternate-light
// mode), as the eight-lane code forms them.
LaneOps countLaneOps(int lobes, bool altLight);
