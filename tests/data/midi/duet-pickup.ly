\version "2.24.0"
% A pickup, a meter change, a key change on both staves and triplets.
\score {
  <<
    \new Staff \relative c'' { \time 3/4 \key d \major \partial 4 a4 | d8 e fis4 \tuplet 3/2 { g8 fis e } | d2. | \time 2/4 \key bes \major bes4 \tuplet 3/2 { c8 d c } | bes2 | }
    \new Staff \relative c { \clef bass \time 3/4 \key d \major \partial 4 a4 | d2 a4 | d,2. | \time 2/4 \key bes \major bes'2 | f4 bes, | }
  >>
  \midi { }
}
