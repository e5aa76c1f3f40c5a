/*
 * The trace file sink's protocol (docs/sink.md §3-§10), small enough to
 * check every interleaving: a block of 4 granules, three writers with pieces
 * of 1 or 2 granules (and in two configurations a Flush), and the unload's
 * Stop. Any one writer may stop for good at any step. A statement is one
 * atomic step of the code: a load, a read-modify-write or a store of a
 * shared word; a piece's copy is what happens between its add and its
 * commit. Steps on what only the output lock's holder touches are merged.
 * tests/model/README.md has the configurations, the properties and the
 * switches that bring back other forms of a rule, each of which fails.
 * With -DWITH_DEATH the seal keeps its notes, and the process may die at
 * any step: Death checks what a later process recovers (the end).
 */

#if defined(WITH_DEATH) && defined(STOP_TRUSTS_SEALER)
#error "the seal's look at closed under WITH_DEATH has no other form"
#endif

#define B        4      /* granules in a block */
#define STOPPED  64     /* reserved >= STOPPED: the sink is stopped (kStopped) */
#define NW       3      /* writers */
#define NP       5      /* pieces, ids 1..NP; 0 is no piece */
#define FLUSH    255    /* the op that is a Flush */
#define BIT(i)   (1 << ((i) - 1))
#define SIZE(i)  ((i) % 2 + 1)  /* granules of piece i */

/* §3, §4 step 3: the granules [r, r + n) are the adder's own; the add that
   crosses the end (or starts at it, when the block filled exactly) is the
   sealer's; a later one came late. */
#define OWN(r, n)   ((r) + (n) <= B)
#define CROSS(r, n) ((r) <= B && (r) + (n) > B)

/* The control words, sink.md §2. */
byte reserved;          /* granules handed out in the open block */
byte generation = 1;
bit  lock;              /* the output lock */
byte holder;            /* its holder's _pid */
bit  duty;              /* the last seal Stop handed over, §10 step 4 */
byte stopPrev;          /* what Stop's exchange found in reserved */
byte stopGranules;      /* the granules the last sealer packs, §10 step 2 */
byte fullAt;            /* a full block's granules + 1, as its sealer published them */
bit  stopBegun, stopDone, closed;
byte closes;

/* The region, §2. A commit word holds the piece's id here, its size in the
   code (the size is SIZE(id)). */
byte commit[B];
byte wblk[B];           /* the written block: ids of the packed pieces */
byte wlen;

/* What the checks look at; no step of the protocol reads these. */
byte owner[B];          /* the piece granted the granule, until the seal clears it */
byte copying[B];        /* the piece whose copy into the granule is in flight */
byte returned;          /* calls that returned */
byte dropped;           /* ... of them those whose piece was dropped (stopped) */
byte abandoned;         /* pieces left out at the copy deadline */
byte infile;            /* pieces in the file */
byte before[NP + 1];    /* calls that had returned when the piece's call began */
byte flushBefore;       /* ... when the Flush began */
byte stopBefore;        /* ... when Stop began */
bit  frozen;            /* a writer stopped for good */
bit  holderGone;        /* ... while it held the lock or owed its duty check */
byte gonePid;
byte done;              /* writers whose calls all returned */
bit  joinFirst;         /* Stop begins after every writer returned */

#ifdef WITH_DEATH
/* The seal notes in the companion file (§5), written by the lock's holder
   only: what it was doing when the process died. The sealing granules and
   the packed size are left out (recovery reads neither; the packed pieces
   are wblk[0, wlen)). A note shares its step with the step before or after
   where no recovery could tell the state between from one of the two; each
   such place says why. */
#define IDLE     0
#define PACKING  1      /* packing the block's committed pieces */
#define PACKED   2      /* packed, the commit words not yet (all) cleared */
#define CLEARED  3      /* cleared; the crosser's piece and the reopen may follow */
#define WRITING  4      /* a write of writeSize bytes at writeStart begun */
byte phase;
byte writeStart, writeSize;
bit  isBlock;           /* the write is the written block's, not one piece's */
byte fsize;             /* the file's size: piece i is SIZE(i) bytes */
byte wpiece;            /* the piece a write of one piece writes (not in the region) */
#endif

/* Instead of its next step a writer may stop for good (frozen, preempted
   past the unload, or ended with the process); at most one does. */
#ifdef NOFREEZE
#define FREEZE  false
#else
#define FREEZE  d_step { mayFreeze && !frozen && !joinFirst -> frozen = 1; gonePid = _pid; holderGone = inSeal }; goto gone
#endif

/* Appends a piece to the file: only the lock's holder writes (I3), never
   after the close, a piece at most once, and (§1 Order) only after every
   piece whose call returned before its call began. */
inline append(x) {
    assert(lock && holder == _pid && !closed);
    assert((infile & BIT(x)) == 0);
    assert((before[x] & ~infile) == 0);
    infile = infile | BIT(x); before[x] = 0
#ifdef WITH_DEATH
    ; fsize = fsize + SIZE(x)
#endif
}

inline writeBlock() {                                       /* §5 step 7 */
    q = 0;
    do
    :: q < wlen -> append(wblk[q]); wblk[q] = 0; q++
    :: else -> break
    od;
    q = 0; wlen = 0
}

inline closeOutput() {
    assert(lock && holder == _pid && closes == 0); closes++; closed = 1
}

/* §5 step 3: the commit words of [0, c) (I2). */
inline clearCommits() {
    q = 0;
    do
    :: q < c -> commit[q] = 0; owner[q] = 0; q++
    :: else -> break
    od;
    q = 0
}

#ifdef WITH_DEATH
/* §5 step 7 with its notes: the note of the write (the file's size before
   it, its size, whose it is) and the write, then the note that it is over.
   The note and the write are one step here: a death between them or inside
   the write leaves the write's first bytes in the file, which Death takes
   as every length the write may have reached. A write of nothing is not made
   and notes nothing. The written block is emptied with the last note, only
   to keep the states few: no recovery reads it from then on. */
inline writeNoted() {
    if
    :: wlen == 0
    :: else ->
        if
        :: FREEZE
        :: d_step {
               writeStart = fsize; writeSize = 0; q = 0;
               do
               :: q < wlen -> writeSize = writeSize + SIZE(wblk[q]); q++
               :: else -> break
               od;
               isBlock = 1; phase = WRITING;
               q = 0;
               do
               :: q < wlen -> append(wblk[q]); q++
               :: else -> break
               od;
               q = 0
           }
        fi;
        if
        :: FREEZE
        :: d_step {
               phase = IDLE; writeStart = 0; writeSize = 0; isBlock = 0;
               q = 0;
               do
               :: q < wlen -> wblk[q] = 0; q++
               :: else -> break
               od;
               q = 0; wlen = 0
           }
        fi
    fi
}

/* ... and of one piece from its writer's own text. */
inline writePieceNoted(x) {
    if
    :: FREEZE
    :: d_step { writeStart = fsize; writeSize = SIZE(x); wpiece = x; isBlock = 0; phase = WRITING; append(x) }
    fi;
    if
    :: FREEZE
    :: d_step { phase = IDLE; writeStart = 0; writeSize = 0; wpiece = 0 }
    fi
}
#endif

/* Takes the output lock. Waiting for a holder gone for good is waiting for
   ever. */
inline acquire() {
    if
    :: FREEZE
    :: atomic { lock == 0 -> lock = 1; holder = _pid; inSeal = 1 }
    :: (lock && holder == gonePid && holderGone) -> goto end_stuck
    fi
}

inline release() {
    if
    :: FREEZE
    :: d_step { assert(lock && holder == _pid); lock = 0; holder = 0 }
    fi
}

#ifdef WITH_DEATH
/* The note PACKED, made with the packing's last step: the recovery of the
   state between is that of PACKING (the commit words are intact). A
   packing of nothing is noted PACKED at once. */
#define NOTE_PACKED ; if :: p >= c -> phase = PACKED :: else fi
#else
#define NOTE_PACKED
#endif

/* §5 step 2, §10 step 3: walks the pieces of [0, c) by their commit words.
   Once the copy deadline has passed, a piece not committed is left out and
   the walk scans on: only a piece's first granule has a commit word (I2). */
inline pack(c) {
    p = 0; lost = 0;
    do
    :: p >= c -> break
    :: FREEZE
    :: d_step {
           p < c && commit[p] != 0 ->
           t = commit[p]; s = SIZE(t);
           /* I1; the piece is the one granted there, its copy over */
           assert(p + s <= c && owner[p] == t && owner[p + s - 1] == t);
           assert(copying[p] == 0 && copying[p + s - 1] == 0);
           wblk[wlen] = t; wlen++; p = p + s; s = 0; t = 0
           NOTE_PACKED
       }
    :: d_step {
           p < c && stopBegun && commit[p] == 0 ->          /* the copy deadline */
           if
           :: copying[p] != 0 -> abandoned = abandoned | BIT(copying[p]); lost = 1
           :: else
           fi;
           p++
           NOTE_PACKED
       }
    od;
    assert(p == c); p = 0
}

/* §10 steps 3-4: the last sealer's work, done once, under the lock. */
inline lastSeal() {
    if
    :: closed -> skip
#ifdef WITH_DEATH
    :: d_step { !closed -> c = stopGranules; if :: c != 0 -> phase = PACKING :: else fi }
        /* noted as a seal (see seal): packed, cleared, written, then
           `closed`, here with the close */
        if
        :: c != 0 ->
            pack(c);
            d_step { clearCommits(); phase = CLEARED };
            writeNoted()
        :: else
        fi;
        if
        :: FREEZE
        :: d_step { closeOutput() }
        fi
#else
    :: else ->
        c = stopGranules;
        pack(c);
        if
        :: FREEZE
        :: d_step { writeBlock(); closeOutput() }
        fi
#endif
    fi
}

/* The call returns: a piece's call is noted; a Flush checks that, while
   the sink runs, whatever returned before it began is in the file. */
inline callReturns() {
    if
    :: id != 0 -> returned = returned | BIT(id)
    :: else ->
        assert(reserved >= STOPPED || (flushBefore & ~infile) == 0);
        flushBefore = 0
    fi
}

/* §10 step 4: after each release the holder looks for Stop's duty, then
   its call returns. */
inline dutyCheck() {
    if
    :: FREEZE
    :: duty ->
        acquire();
        d_step { t = duty; duty = 0 };
        if :: t -> lastSeal() :: else fi;
        t = 0;
        release();
        d_step { inSeal = 0; callReturns() }
    :: d_step { !duty -> inSeal = 0; callReturns() }
    fi
}

/* §5 step 4: the crosser's piece goes to granule 0; its copy begins. */
inline placeCrosser() {
#ifdef CROSSER_PLACES_OVER_ABANDONED
    if
    :: id != 0 ->
#else
    if
    :: id != 0 && !lost ->
#endif
        /* (a packing that left a piece out happens only once stopped: the
           block never reopens, and the crosser's piece is written after it
           from its own text) */
        /* no copy is in flight into the granules it takes */
        assert(copying[0] == 0 && copying[n - 1] == 0);
        owner[0] = id; owner[n - 1] = id; copying[0] = id; copying[n - 1] = id;
        placed = 1
    :: else
    fi
}

/* §5: the sealer of [0, c); `id` is its own piece of n granules if it is
   the crosser, 0 for a Flush. */
inline seal() {
    if
    :: FREEZE
    :: fullAt = c + 1                                       /* §10 step 2 */
    fi;
    acquire();                                              /* step 1 */
    if
#ifndef STOP_TRUSTS_SEALER
    :: closed ->                                            /* Stop did the block (§10 step 2) */
        if :: id != 0 -> dropped = dropped | BIT(id) :: else fi
#endif
#ifdef WITH_DEATH
    /* PACKING is noted with the look at `closed`: before it the phase is
       IDLE, or CLEARED after a block of nothing, whose recovery is that of
       PACKING. The clearing and the note CLEARED are one step: once the
       words of a full block are cleared, a walk finds nothing in them, and
       PACKED and CLEARED recover the same (a copy abandoned there may be
       lost or not either way). */
    :: d_step { !closed -> if :: c != 0 -> phase = PACKING :: else -> phase = PACKED fi }
        pack(c);                                            /* step 2 */
#ifdef CLEARED_AFTER_REOPEN
        d_step { clearCommits(); placeCrosser() };
#else
        d_step { clearCommits(); phase = CLEARED; placeCrosser() }  /* steps 3-4 */
#endif
#else
    :: else ->
        pack(c);                                            /* step 2 */
        d_step { clearCommits(); placeCrosser() };          /* steps 3-4 */
#endif
        if
        :: placed ->                                        /* its copy, then its commit */
            if
            :: FREEZE
            :: d_step { commit[0] = id; copying[0] = 0; copying[n - 1] = 0 }
            fi
        :: else
        fi;
        if
        :: FREEZE
        :: d_step {                                         /* step 5 */
               fullAt = 0;                                  /* before the block reopens */
               if
               :: reserved >= STOPPED -> last = 1
               :: else ->
                   /* the block reopened has no copy in flight, and I2 */
                   q = 0;
                   do
                   :: q < B -> assert(copying[q] == 0 && (q == 0 || commit[q] == 0)); q++
                   :: else -> break
                   od;
                   q = 0;
                   reserved = n
               fi
           }
        fi;
#ifdef CLEARED_AFTER_REOPEN
        if
        :: FREEZE
        :: phase = CLEARED
        fi;
#endif
        if                                                  /* step 6 */
        :: !last ->
            if
            :: FREEZE
            :: generation++
            fi
        :: else
        fi;
#ifdef WITH_DEATH
        writeNoted();                                       /* step 7 */
        if
        :: last ->                                          /* §10 step 3 */
#ifndef STOPPED_CROSSER_KEEPS_WORD
            /* its piece placed in a block that does not reopen is taken
               out of it before it is written from its own text: a
               recovery would walk it in again */
            if
            :: placed ->
                if
                :: FREEZE
                :: commit[0] = 0
                fi
            :: else
            fi;
#endif
            if :: id != 0 -> writePieceNoted(id) :: else fi;
            if
            :: FREEZE
            :: d_step { closeOutput() }
            fi
        :: else
        fi
#else
        if
        :: FREEZE
        :: d_step {
               writeBlock();                                /* step 7 */
               if
               :: last ->                                   /* §10 step 3 */
                   if :: id != 0 -> append(id) :: else fi;
                   closeOutput()
               :: else
               fi
           }
        fi
#endif
    fi;
    release();                                              /* step 8 */
    dutyCheck();
    last = 0; placed = 0
}

/* §4: one call that appends piece `id`. */
inline appendPiece() {
    n = SIZE(id);
    d_step { before[id] = returned; e = generation };       /* step 1 */
retry:
    if
    :: FREEZE
    :: d_step {                                             /* step 2 */
           r = reserved; reserved = reserved + n;
           if
           :: OWN(r, n) ->
               /* the granules are nobody else's */
               assert(owner[r] == 0 && owner[r + n - 1] == 0 && copying[r] == 0 && copying[r + n - 1] == 0);
               owner[r] = id; owner[r + n - 1] = id; copying[r] = id; copying[r + n - 1] = id
           :: else
           fi
       }
    fi;
    if                                                      /* step 3 */
    :: r >= STOPPED -> d_step { dropped = dropped | BIT(id); returned = returned | BIT(id) }
    :: OWN(r, n) ->
        if
        :: FREEZE
        :: d_step {                                         /* steps 4-5 */
               commit[r] = id; copying[r] = 0; copying[r + n - 1] = 0;
               returned = returned | BIT(id)
           }
        fi
    :: CROSS(r, n) ->
        c = r; seal()
    :: else ->                                              /* §8: late */
        /* waits for the generation to change, then starts again at 1 */
        if
        :: FREEZE
        :: atomic { generation != e -> e = generation }
        fi;
        goto retry
    fi;
    d_step { r = 0; e = 0; c = 0; n = 0 }
}

/* §6: Flush seals the open block by a compare-and-swap to B + 1, also when
   the block filled exactly (at B nobody has crossed, and no add may come).
   When the block is full already it waits for the next generation and
   tries again: it returns after a write of its own under the lock, which
   follows the write of every block sealed before. */
#ifdef FLUSH_SKIPS_EXACT_FILL
#define SEALABLE(r) ((r) < B)
#else
#define SEALABLE(r) ((r) <= B)
#endif
inline flush() {
    id = 0; n = 0;
    d_step { flushBefore = returned; e = generation };
flushRetry:
    if
    :: FREEZE
    :: d_step {
           r = reserved;
           if
           :: SEALABLE(r) -> reserved = B + 1
           :: r >= STOPPED -> callReturns()
           :: else
           fi
       }
    fi;
    if
    :: r >= STOPPED -> skip
    :: SEALABLE(r) -> c = r; seal()
    :: else ->
#if defined(FLUSH_ONLY_TAKES_LOCK)
        acquire();                                          /* "only waits for that seal's write" */
        release();
        dutyCheck()
#elif defined(FLUSH_WAITS_THEN_TAKES_LOCK)
        if
        :: FREEZE
        :: atomic { generation != e -> e = generation }
        fi;
        acquire();
        release();
        dutyCheck()
#else
        if
        :: FREEZE
        :: atomic { generation != e -> e = generation }
        fi;
        goto flushRetry
#endif
    fi;
    d_step { r = 0; e = 0; c = 0 }
}

/* A writer makes the calls op0, then op1: a piece's id, FLUSH, or 0 for
   none. Piece i has SIZE(i) granules. */
#ifndef W0
#if defined(WITH_FLUSH)                 /* a Flush after a piece of its own */
#define W0 1, 0
#define W1 3, 0
#define W2 4, FLUSH
#elif defined(WITH_FIRST_FLUSH)         /* a Flush that may find the block filled exactly */
#define W0 1, 0
#define W1 3, 0
#define W2 FLUSH, 4
#else                                   /* pieces crossing blocks, three generations */
#define W0 2, 1
#define W1 3, 0
#define W2 5, 0
#endif
#endif
proctype Writer(byte op0, op1) {
    byte k, op, id, n, e, r, c, p, q, s, t;
    bit inSeal, last, lost, placed;
    bit mayFreeze = 1;
    do
    :: k < 2 ->
        if :: k == 0 -> op = op0 :: else -> op = op1 fi;
        if
        :: op == FLUSH -> flush()
        :: op != FLUSH && op != 0 -> id = op; appendPiece(); id = 0
        :: op == 0 -> skip
        fi;
        op = 0; k++
    :: else -> break
    od;
    done++;
gone:
    goto fin;
end_stuck:
    false;
fin:
    skip
}

/* §10: Stop at unload. Its lock wait and its wait for the close end at
   deadlines, modelled by choices that may give up at any time. */
proctype Unload() {
    byte c, p, q, s, t;
    bit got, lost, inSeal, mayFreeze;
    /* at any time, or (a host that joins its threads first, none of them
       frozen) once every writer returned: a sink that stalls while running
       never gets there */
    d_step {                                                /* step 1 */
        !joinFirst || done == NW;
        stopBefore = returned; stopBegun = 1;
        stopPrev = reserved; reserved = STOPPED;
        generation++
    };
    if                                                      /* step 2 */
    :: stopPrev <= B -> stopGranules = stopPrev
    :: else ->
#ifdef STOP_TRUSTS_SEALER
        goto stopReturn
#else
        /* the full block's sealer is the last sealer; if the output is not
           closed by the copy deadline, Stop does its work, with the
           granules the sealer published or else the whole block scanned */
        if :: closed -> goto stopReturn :: true fi;
        d_step { if :: fullAt != 0 -> stopGranules = fullAt - 1 :: else -> stopGranules = B fi }
#endif
    fi;
    if                                                      /* step 4 */
    :: atomic { lock == 0 -> lock = 1; holder = _pid; got = 1 }
    :: skip                                                 /* the write deadline passed */
    fi;
    if
    :: got -> lastSeal(); release()
    :: else ->
        duty = 1;
        atomic { if :: lock == 0 -> lock = 1; holder = _pid; got = 1 :: else fi };
        if
        :: got ->
            d_step { t = duty; duty = 0 };
            if :: t -> lastSeal() :: else fi;
            release()
        :: else
        fi
    fi;
    /* step 5: it waits for the close until the deadlines pass at most */
stopReturn:
    stopDone = 1;
gone:
    skip
}

#ifdef WITH_DEATH
/*
 * The process dies (SIGKILL) at any step, and a later process recovers the
 * pieces the region in the companion file still holds, the dead process's
 * memory frozen as it was. Death's check is one d_step that leaves the
 * state as it found it, so that it adds no state: in scratch outside the
 * state it takes the death in this state, every length at which
 * a write begun may have been cut short, every step at which a first
 * recoverer dies in turn and the second recovery after it, and checks the
 * file that each of them leaves.
 */
#define WHOLE   255     /* a budget that runs out never */
#define NT      24      /* pieces the file's tail can hold */

hidden byte fBase;      /* the file up to the write begun (its size), */
hidden byte fOld;       /* ... its pieces, whole and checked when written, */
hidden byte tId[NT];    /* then the tail: pieces in order */
hidden byte tLen[NT];   /* ... and how many of their bytes are there */
hidden byte tN;
hidden byte budget;     /* the steps a recovery run makes before it dies */
hidden byte died;
hidden byte noted;      /* the plan noted in the companion: */
hidden byte pBase;      /* ... cut the file to this size, */
hidden byte pBlock;     /* ... append the written block's pieces, */
hidden byte pWalk;      /* ... then the open block's committed pieces */
hidden byte rW, rWEnd, rK, rDied, rG, rI, rS, rB, rX, rM;  /* scratch */

inline fileSize() {                                         /* into rS */
    rS = fBase; rI = 0;
    do
    :: rI < tN -> rS = rS + tLen[rI]; rI++
    :: else -> break
    od
}

/* Appends as many of piece v's bytes as rS still allows. */
inline tailPut(v) {
    rB = SIZE(v);
    if :: rS < rB -> rB = rS :: else fi;
    rS = rS - rB;
    if
    :: rB > 0 -> assert(tN < NT); tId[tN] = v; tLen[tN] = rB; tN++
    :: else
    fi
}

/* The file the dead process left: if it had begun a write (which the model
   makes in the step of its note), the write's first rW bytes reached it. */
inline deadFile() {
    fOld = infile; fBase = fsize; tN = 0;
    if
    :: phase == WRITING ->
        assert(fsize == writeStart + writeSize);
        fBase = writeStart; rS = rW;
        rI = 0;
        do
        :: isBlock && rI < wlen -> rX = wblk[rI]; fOld = fOld & ~BIT(rX); tailPut(rX); rI++
        :: !isBlock && rI == 0 -> fOld = fOld & ~BIT(wpiece); tailPut(wpiece); rI++
        :: else -> break
        od
    :: else
    fi
}

/* One step of a recovery run, unless it dies before it. */
inline spend() {
    if
    :: budget == 0 -> died = 1
    :: budget == WHOLE
    :: else -> budget--
    fi
}

/* The run writes piece v, or as many of its bytes as its budget allows. */
inline recoverPut(v) {
    if
    :: died
    :: else ->
        if
        :: budget == WHOLE -> rS = WHOLE
        :: else -> rS = budget
        fi;
        tailPut(v);
        if
        :: budget == WHOLE
        :: rB < SIZE(v) -> budget = 0; died = 1
        :: else -> budget = budget - rB
        fi
    fi
}

/* The recovery rule, from the notes and the file's size. */
inline plan() {
    fileSize();
    pBase = rS; pBlock = 0; pWalk = 1;
    if
    :: closed -> pWalk = 0                                  /* nothing to add */
    :: !closed && phase == PACKED ->
        pBlock = 1;
#ifndef RECOVERY_WALKS_PACKED
        pWalk = 0           /* commit words half cleared; the block not reopened */
#endif
    :: !closed && phase == CLEARED -> pBlock = 1
    :: !closed && phase == WRITING && rS != writeStart + writeSize ->
#ifndef RECOVERY_KEEPS_CUT_WRITE
        pBase = writeStart;
#endif
        pBlock = isBlock
    :: else                 /* IDLE, PACKING (commit words intact), a write that is whole */
    fi
}

/* A recovery run: the plan, noted first unless a run before noted it (one
   step: its mark is written last); the cut; the written block's pieces;
   the open block's committed pieces in granule order (a zero word is
   skipped one granule: a copy in flight is left out whole). Each byte it
   writes is a step it may die before. */
inline recover() {
    died = 0;
    if
    :: noted
    :: else ->
        plan();
        spend();
        if :: !died -> noted = 1 :: else fi
    fi;
    spend();
    if
    :: !died ->
        fileSize();
        assert(pBase >= fBase);     /* never into the pieces before the write begun */
        assert(pBase <= rS);        /* a cut never makes the file longer */
        rS = fBase; rI = 0;
        do
        :: rI < tN && rS + tLen[rI] <= pBase -> rS = rS + tLen[rI]; rI++
        :: rI < tN && rS + tLen[rI] > pBase ->
            if :: rS < pBase -> tLen[rI] = pBase - rS; rI++ :: else fi;
            break
        :: else -> break
        od;
        tN = rI;
        if
        :: pBlock ->
            rG = 0;
            do
            :: rG < wlen -> rX = wblk[rG]; recoverPut(rX); rG++
            :: else -> break
            od
        :: else
        fi;
        if
        :: pWalk ->
            rG = 0;
            do
            :: rG < B && commit[rG] == 0 -> rG++
            :: rG < B && commit[rG] != 0 ->
                rX = commit[rG];
                assert(copying[rG] == 0);   /* the word's piece is copied whole */
                recoverPut(rX); rG = rG + SIZE(rX)
            :: else -> break
            od
        :: else
        fi
    :: else
    fi
}

/* Whole, once, in order; every piece whose call returned, unless the
   stopped sink dropped it or the stop abandoned it at the copy deadline;
   besides those only pieces whose calls were in flight. */
inline checkFile() {
    rM = fOld; rI = 0;
    do
    :: rI < tN ->
        rX = tId[rI];
        assert(tLen[rI] == SIZE(rX));               /* whole */
        assert((rM & BIT(rX)) == 0);                /* once */
        assert((before[rX] & ~rM) == 0);            /* in order */
        rM = rM | BIT(rX); rI++
    :: else -> break
    od;
    assert((returned & ~(rM | dropped | abandoned)) == 0);
    assert((rM & dropped) == 0)     /* its call returned without it */
}

proctype Death() {
    do
    :: d_step {
           rWEnd = 0;
           if
           :: phase == WRITING -> rWEnd = writeSize     /* 0: not a byte yet */
           :: else
           fi;
           rW = 0;
           do
           :: rW <= rWEnd ->
               rK = 0;
               do
               :: true ->
                   deadFile();
                   noted = 0; budget = rK; recover();   /* a recoverer that dies after rK steps */
                   rDied = died;
#ifdef RECOVERY_RERUN_REPLANS
                   noted = 0;
#endif
                   budget = WHOLE; recover();            /* the next one */
                   checkFile();
                   if
                   :: rDied -> rK++
                   :: else -> break
                   fi
               od;
               rW++
           :: else -> break
           od
       }
    /* nothing changes after this but the processes' ends */
    :: stopDone && done + frozen == NW -> break
    od
}
#endif

init {
    atomic {
        run Writer(W0); run Writer(W1); run Writer(W2);
        if :: joinFirst = 1 :: joinFirst = 0 fi;
        run Unload()
#ifdef WITH_DEATH
        ; run Death()
#endif
    };
    timeout;    /* every process is done or blocked */
    d_step {
        /* nobody waits for ever unless a lock holder is gone */
        assert(done == NW || (frozen && (done == NW - 1 || holderGone)));
        assert(stopDone);                       /* Stop returns */
        assert(closes <= 1);
        if
        :: !holderGone ->
            assert(closes == 1);
            /* every call that returned before the unload began is in the file */
            assert((stopBefore & ~infile) == 0);
            /* every other one too, unless its piece was dropped or abandoned */
            assert((returned & ~(infile | dropped | abandoned)) == 0)
        :: else
        fi
    }
}
