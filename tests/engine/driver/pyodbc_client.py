# A client nobody here wrote: pyodbc against the driver. Connects, executes with parameters, fetches,
# commits and rolls back. Prints one line per check; the test compares them.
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

try:
    cursor.execute("SELECT * FROM Missing")
except pyodbc.Error as error:
    print("error", error.args[0])
connection.close()
print("done")
