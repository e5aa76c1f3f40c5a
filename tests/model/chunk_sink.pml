/*
 * The chunk design the trace file sink had before (docs/sink.md §14), as
 * trace/line_blocks.cpp had it, kept to show two of its faults:
 *
 *   -DFAULT_MARK  a stale copier clears the busy mark of another thread's
 *                 copy, and the sealer packs the chunk without that piece;
 *   -DFAULT_STOP  a Stop whose lock wait times out stops the sink, and
 *                 nobody packs or writes the open block or closes the output.
 *
 * A block of 2 chunks of one unit each (the carry limit is half a block),
 * pieces of one unit, two writers and the unload's Stop. A statement is one
 * atomic step of the code; the spins of its waits are loops. Runs that would
 * open a fourth block are cut (the two writers can seal each other's chunks
 * away for ever). Each fault has a control that removes its cause and must
 * verify: -DBUSY_COUNT (the mark counts copiers) for FAULT_MARK, -DLOCK_WAITS
 * (Stop waits for the lock) for FAULT_STOP.
 */

/* FAULT_STOP counts copiers in the busy mark, so that the stale clear of
   FAULT_MARK cannot lose a piece there as well. */
#if defined(BUSY_COUNT) || defined(FAULT_STOP)
#define COUNTING
#endif

#define K        2      /* chunks in a block (kChunks) */
#define CH       1      /* units in a chunk */
#define LIMIT    1      /* kCarryLimit: a packed block this small is carried */
#define OPEN     0
#define SEALING  1
#define STOPPED  2
#define PHASE(s) ((s) % 4)
#define GEN(s)   ((s) / 4)
#define STATE(g, p) ((g) * 4 + (p))
#define BIT(i)   (1 << ((i) - 1))
#define MAXGEN   4      /* runs that would open more blocks are cut */

/* g_state, g_reservations (its tag and index), g_outputLock, the chunks. */
byte state = STATE(1, OPEN);    /* started: generation 1 open */
byte resTag = 1;
byte resIdx;
bit  lock;
byte busy[K];                   /* 1 while a copy is in flight; a count with COUNTING */
byte used[K];

byte slot[K * CH];              /* the open block: piece ids */
byte wblk[K * CH];              /* the written block */
byte wlen;

/* What the checks look at. */
byte returned, dropped, infile, stopBefore;
byte closes;
byte done;
bit  cut;               /* the run reached MAXGEN and was cut */

inline writeOut() {
    d_step {
        q = 0;
        do
        :: q < wlen -> assert((infile & BIT(wblk[q])) == 0); infile = infile | BIT(wblk[q]); wblk[q] = 0; q++
        :: else -> break
        od;
        q = 0; wlen = 0
    }
}

/* PackChunks: waits for each chunk's busy mark to be 0, then copies the
   pieces its used count covers. */
inline packChunks() {
    i = 0; wlen = 0;
    do
    :: i < K ->
        busy[i] == 0;
        d_step {
            u = 0;
            do
            :: u < used[i] -> wblk[wlen] = slot[i * CH + u]; wlen++; u++
            :: else -> break
            od;
            u = 0
        };
        i++
    :: else -> break
    od;
    i = 0
}

/* Seal(st, carry = true): false when st was not open any more. */
inline seal() {
    if
    :: GEN(st) + 1 >= MAXGEN -> cut = 1; goto end_cut
    :: else
    fi;
    atomic { lock == 0 -> lock = 1 };
    if
    :: d_step { state == st -> state = STATE(GEN(st), SEALING) }
        packChunks();
        d_step {
            /* carry a small block back into the open one; EmptyChunks */
            if
            :: wlen <= LIMIT ->
                u = 0;
                do
                :: u < wlen -> slot[u] = wblk[u]; wblk[u] = 0; u++
                :: else -> break
                od;
                carried = wlen; wlen = 0; u = 0
            :: else -> carried = 0
            fi;
            i = 0;
            do
            :: i < K -> used[i] = 0; i++
            :: else -> break
            od;
            i = 0;
            used[0] = carried
        };
        /* the state, then the counter of the generation it opens */
        d_step {
            if
            :: state == STATE(GEN(st), SEALING) -> state = STATE(GEN(st) + 1, OPEN); opened = 1
            :: else
            fi
        };
        d_step {
            if
            :: opened -> resTag = GEN(st) + 1; resIdx = (carried + CH - 1) / CH
            :: else
            fi;
            carried = 0; opened = 0
        };
        writeOut();
        lock = 0
    :: else -> lock = 0
    fi
}

/* Append of piece `id` (one unit): the loop of lineblocks::Append with
   Reserve and CopyIntoSpan. A writer's span lives across its calls. */
inline append() {
    skip;
again:
    st = state;
    if
    :: PHASE(st) == STOPPED -> d_step { dropped = dropped | BIT(id); returned = returned | BIT(id) }
    :: PHASE(st) == OPEN && spanState == st && spanNext + 1 <= spanEnd ->
        /* CopyIntoSpan */
#ifdef COUNTING
        busy[spanFirst]++;
#else
        busy[spanFirst] = 1;
#endif
        if
        :: state != st ->
#ifdef COUNTING
            busy[spanFirst]--;
#else
            busy[spanFirst] = 0;
#endif
            goto again
        :: else
        fi;
        slot[spanNext] = id;
        spanNext++;
        used[spanFirst] = spanNext - spanFirst * CH;
        d_step {
#ifdef COUNTING
            busy[spanFirst]--;
#else
            busy[spanFirst] = 0;
#endif
            returned = returned | BIT(id)
        }
    :: PHASE(st) == OPEN && !(spanState == st && spanNext + 1 <= spanEnd) ->
        if
        :: resTag == GEN(st) ->
            /* Reserve */
            d_step { rTag = resTag; first = resIdx; resIdx++ };
            st2 = state;
            if
            :: PHASE(st2) != OPEN || GEN(st2) != rTag || first > K ->
                state != st                             /* WaitWhileStateIs */
            :: else ->
                if
                :: first + 1 <= K ->
                    spanState = st2; spanFirst = first; spanNext = first * CH; spanEnd = (first + 1) * CH
                :: else ->
                    st = st2; seal()                    /* the add that crossed the end */
                fi
            fi;
            goto again
        :: else -> goto again                           /* the counter is not yet published */
        fi
    :: PHASE(st) == SEALING -> goto again
    fi
}

proctype Writer(byte p0, p1) {
    byte k, id, st, st2, rTag, first, spanState, spanFirst, spanNext, spanEnd;
    byte i, u, q, carried;
    bit opened;
    do
    :: k < 2 ->
        if :: k == 0 -> id = p0 :: else -> id = p1 fi;
        if :: id != 0 -> append() :: else fi;
        k++
    :: else -> break
    od;
    done++;
    goto fin;
end_cut:
    false;
fin:
    skip
}

/* Stop(wait, processEnding = false). Its lock wait may end at the deadline
   while a sealer holds the lock; its waits for copies end before it. */
proctype Unload() {
    byte st, i, u, q;
    bit locked;
#ifdef FAULT_MARK
    done == 2;                  /* the host joins its threads first */
#endif
    stopBefore = returned;
#if defined(FAULT_STOP) && !defined(LOCK_WAITS)
    if
    :: atomic { lock == 0 -> lock = 1; locked = 1 }
    :: lock != 0                /* the deadline passed */
    fi;
#else
    atomic { lock == 0 -> lock = 1; locked = 1 };
#endif
    d_step { st = state; state = STATE(GEN(st) + 1, STOPPED) };
    if
    :: locked && PHASE(st) == OPEN -> packChunks(); writeOut()
    :: else
    fi;
    if
    :: locked -> closes++; lock = 0
    :: else
    fi
}

init {
    atomic {
#ifdef FAULT_MARK
        run Writer(1, 0); run Writer(2, 3);
#else
        run Writer(1, 2); run Writer(3, 4);
#endif
        run Unload()
    };
    timeout;
    if
    :: cut -> skip
    :: else ->
        d_step {
            assert(done == 2);
            /* the output is closed, every call that returned before the
               unload began is in the file, and every other one whose piece
               was taken */
            assert(closes == 1);
            assert((stopBefore & ~infile) == 0);
            assert((returned & ~(infile | dropped)) == 0)
        }
    fi
}
