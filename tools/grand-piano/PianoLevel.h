#pragma once

namespace grand_piano {

// The loudest sampled note peaks at -10 dBFS. The engine sums voices with nothing in between,
// and the peaks of a chord's attacks fall together: at the keyboard's velocity (0.9) the
// loudest three-note chord then peaks near -3.4 dBFS and a fortissimo one under the output
// limiter's threshold, so only bigger chords ever reach the limiter. The level is set here, on
// this instrument, because it is this instrument's samples that were too hot: sound banks and
// exs instruments bring their own levels, and the output limiter keeps any of them from
// clipping.
inline constexpr float targetPeak = 0.31622777f;

} // namespace grand_piano
