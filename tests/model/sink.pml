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
 */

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
       }
    :: d_step {
           p < c && stopBegun && commit[p] == 0 ->          /* the copy deadline */
           if
           :: copying[p] != 0 -> abandoned = abandoned | BIT(copying[p]); lost = 1
           :: else
           fi;
           p++
       }
    od;
    assert(p == c); p = 0
}

/* §10 steps 3-4: the last sealer's work, done once, under the lock. */
inline lastSeal() {
    if
    :: closed -> skip
    :: else ->
        c = stopGranules;
        pack(c);
        if
        :: FREEZE
        :: d_step { writeBlock(); closeOutput() }
        fi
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
    :: else ->
        pack(c);                                            /* step 2 */
        d_step {
            q = 0;                                          /* step 3 */
            do
            :: q < c -> commit[q] = 0; owner[q] = 0; q++
            :: else -> break
            od;
            q = 0;
#ifdef CROSSER_PLACES_OVER_ABANDONED
            if
            :: id != 0 ->
#else
            if
            :: id != 0 && !lost ->                          /* step 4 */
#endif
                /* (a packing that left a piece out happens only once
                   stopped: the block never reopens, and the crosser's
                   piece is written after it from its own text) */
                /* no copy is in flight into the granules it takes */
                assert(copying[0] == 0 && copying[n - 1] == 0);
                owner[0] = id; owner[n - 1] = id; copying[0] = id; copying[n - 1] = id;
                placed = 1
            :: else
            fi
        };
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
        if                                                  /* step 6 */
        :: !last ->
            if
            :: FREEZE
            :: generation++
            fi
        :: else
        fi;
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

init {
    atomic {
        run Writer(W0); run Writer(W1); run Writer(W2);
        if :: joinFirst = 1 :: joinFirst = 0 fi;
        run Unload()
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
