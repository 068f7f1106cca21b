# A client nobody here wrote: pyodbc against the driver. Connects, executes with parameters, fetches,
# commits and rolls back, and sends arrays of parameters. Prints one line per check; the test compares them.
import sys

import pyodbc

connection_string = sys.argv[1]
connection = pyodbc.connect(connection_string, autocommit=False)
cursor = connection.cursor()
cursor.execute("CREATE TABLE Person (id numeric(10) PRIMARY KEY, name varchar(30), born date, rate double)")
connection.commit()

import datetime

cursor.execute("INSERT INTO Person VALUES (?, ?, ?, ?)", 1, "Ann", datetime.date(1970, 5, 17), 1.5)
cursor.execute("INSERT INTO Person VALUES (?, ?, ?, ?)", 2, "Bo\u00e9", None, 2.25)
connection.commit()
cursor.execute("INSERT INTO Person VALUES (?, ?, ?, ?)", 3, "Gone", None, 0.0)
connection.rollback()

cursor.execute("SELECT id, name, born, rate FROM Person WHERE id >= ? ORDER BY id", 1)
for row in cursor.fetchall():
    print("row", int(row.id), row.name, row.born, row.rate)

# Parameter arrays: pyodbc binds one row-wise structure and moves the bind offset over it.
cursor.execute("CREATE TABLE Tally (n integer)")
cursor.fast_executemany = True
cursor.executemany("INSERT INTO Tally VALUES (?)", [(1,)])
cursor.executemany("INSERT INTO Person (id, name, rate) VALUES (?, ?, ?)",
                   [(10 + i, "Fast %d" % i, i / 4) for i in range(500)])
cursor.fast_executemany = False
connection.commit()
cursor.execute("SELECT COUNT(*) FROM Person WHERE id >= 10")
print("fast", cursor.fetchone()[0], cursor.execute("SELECT n FROM Tally").fetchall()[0][0])

try:
    cursor.execute("SELECT * FROM Missing")
except pyodbc.Error as error:
    print("error", error.args[0])
connection.close()

# A failed connect names a path past ASCII: pyodbc tries the wide call, then the narrow one, whose
# message unixODBC keeps in UCS-2; only the letter beyond U+FFFF comes as U+FFFD.
import os
import tempfile

with tempfile.TemporaryDirectory() as scratch:
    folder = os.path.join(scratch, "rand \u00fcn\u00ef \U0001F4C5")
    os.mkdir(folder)
    with open(os.path.join(folder, "x.db"), "w") as junk:
        junk.write("j" * 200)
    try:
        pyodbc.connect(connection_string.split("DATABASE=")[0] + "DATABASE={" + folder + "/x.db};")
    except pyodbc.Error as error:
        print("refused", ascii(error.args[1][error.args[1].index("rand"):error.args[1].index("/x.db")]))
print("done")
