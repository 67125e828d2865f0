\version "2.24.0"
% Quarter notes and longer, quarter-note triplets, a pickup of two beats
% and changes of meter and key on both staves: what a quarter-note grid
% holds.
\score {
  <<
    \new Staff \relative c'' { \time 4/4 \key e \minor \partial 2 b4 e | g2 \tuplet 3/2 { fis4 e dis } | e1 | \time 3/4 \key f \major a4 \tuplet 3/2 { bes4 a g } | f2. | }
    \new Staff \relative c { \clef bass \time 4/4 \key e \minor \partial 2 e2 | e,2 b' | e1 | \time 3/4 \key f \major f2 c4 | f,2. | }
  >>
  \midi { }
}
