# Makes a tree of incompressible files in 100 folders, sizes spread evenly up to a bound,
# the same for the same file count: python3 bench/make_tree.py FOLDER FILES MAX_SIZE
import os
import random
import sys

root, files, largest = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
rng = random.Random(files)
for i in range(files):
    folder = os.path.join(root, "d%02d" % (i % 100))
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "f%06d.dat" % i), "wb") as out:
        out.write(rng.randbytes(rng.randrange(largest + 1)))
